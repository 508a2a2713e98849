/* Faults of the system for the program under test, preloaded with LD_PRELOAD and set by
 * the environment:
 *   QUORVEL_FAULT_FILE=PATH          the file whose reads are touched by the next two
 *   QUORVEL_FAULT_READ_ERROR_AT=N    reads of it from byte N on fail with EIO
 *   QUORVEL_FAULT_READ_GATE=PATH     reads of it from byte QUORVEL_FAULT_READ_GATE_AT on
 *                                    wait until PATH exists
 *   QUORVEL_FAULT_ALLOC_FAIL_AT=N    once it has been read from byte N on, the next
 *                                    QUORVEL_FAULT_ALLOC_FAILURES (1) allocations of at
 *                                    least QUORVEL_FAULT_ALLOC_LIMIT bytes (64 KiB) fail,
 *                                    with the library built with FaultAlloc.c
 *   QUORVEL_FAULT_NO_LINKS=1         a file system with neither hard links nor
 *                                    RENAME_NOREPLACE: linkat fails with EPERM, renameat2
 *                                    with EINVAL
 *   QUORVEL_FAULT_FSYNC_FAIL_AT=N    the Nth fsync of a document being written (a
 *                                    ".quorvel-....part" file) fails with EIO
 *   QUORVEL_FAULT_FSYNC_DELAY_MS=N   every fsync of such a document takes N ms more
 *   QUORVEL_FAULT_RENAME_FAIL_AT=N   the Nth renameat2 that refuses to replace fails with
 *                                    EIO */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* The path fd was opened by, into path (4096 bytes); its length, or -1. */
static ssize_t PathOf(int fd, char* path) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, path, 4096 - 1);
    if (length >= 0)
        path[length] = '\0';
    return length;
}

static int IsFaultFile(int fd) {
    const char* wanted = getenv("QUORVEL_FAULT_FILE");
    if (!wanted)
        return 0;
    char path[4096];
    return PathOf(fd, path) >= 0 && strcmp(path, wanted) == 0;
}

long long Setting(const char* name) {
    const char* value = getenv(name);
    return value ? atoll(value) : -1;
}

static void WaitForGate(const char* gate) {
    const struct timespec pause = {0, 10 * 1000 * 1000};
    while (access(gate, F_OK) != 0)
        nanosleep(&pause, NULL);
}

/* Allocations still to fail (FaultAlloc.c); -1 until the file has been read far enough. */
long long g_allocFailures = -1;

ssize_t read(int fd, void* buffer, size_t count) {
    static ssize_t (*real)(int, void*, size_t);
    if (!real)
        real = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    if (count > 0 && IsFaultFile(fd)) {
        long long at = (long long)lseek(fd, 0, SEEK_CUR);
        long long gateAt = Setting("QUORVEL_FAULT_READ_GATE_AT");
        const char* gate = getenv("QUORVEL_FAULT_READ_GATE");
        if (gate && gateAt >= 0) {
            if (at < gateAt && at + (long long)count > gateAt)
                count = (size_t)(gateAt - at);
            else if (at >= gateAt)
                WaitForGate(gate);
        }
        long long allocAt = Setting("QUORVEL_FAULT_ALLOC_FAIL_AT");
        if (allocAt >= 0 && at >= allocAt && g_allocFailures < 0) {
            long long failures = Setting("QUORVEL_FAULT_ALLOC_FAILURES");
            g_allocFailures = failures >= 0 ? failures : 1;
        }
        long long failAt = Setting("QUORVEL_FAULT_READ_ERROR_AT");
        if (failAt >= 0) {
            if (at >= failAt) {
                errno = EIO;
                return -1;
            }
            if (at + (long long)count > failAt)
                count = (size_t)(failAt - at);
        }
    }
    return real(fd, buffer, count);
}

/* A document of a folder sink under its temporary name. */
static int IsDocumentBeingWritten(int fd) {
    char path[4096];
    ssize_t length = PathOf(fd, path);
    if (length < 0)
        return 0;
    const char* name = strrchr(path, '/');
    return name && strncmp(name, "/.quorvel-", 10) == 0 && length > 5 &&
           strcmp(path + length - 5, ".part") == 0;
}

/* Calls are counted on whatever thread makes them. */
static atomic_llong g_fsyncs;
static atomic_llong g_renames;

int fsync(int fd) {
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    if (IsDocumentBeingWritten(fd)) {
        long long delay = Setting("QUORVEL_FAULT_FSYNC_DELAY_MS");
        if (delay > 0) {
            const struct timespec pause = {delay / 1000, (delay % 1000) * 1000 * 1000};
            nanosleep(&pause, NULL);
        }
        if (atomic_fetch_add(&g_fsyncs, 1) + 1 == Setting("QUORVEL_FAULT_FSYNC_FAIL_AT")) {
            errno = EIO;
            return -1;
        }
    }
    return real(fd);
}

int renameat2(int oldFolder, const char* oldName, int newFolder, const char* newName,
              unsigned flags) {
    static int (*real)(int, const char*, int, const char*, unsigned);
    if (getenv("QUORVEL_FAULT_NO_LINKS") && (flags & RENAME_NOREPLACE)) {
        errno = EINVAL;
        return -1;
    }
    if ((flags & RENAME_NOREPLACE) &&
        atomic_fetch_add(&g_renames, 1) + 1 == Setting("QUORVEL_FAULT_RENAME_FAIL_AT")) {
        errno = EIO;
        return -1;
    }
    if (!real)
        real = (int (*)(int, const char*, int, const char*, unsigned))dlsym(RTLD_NEXT, "renameat2");
    return real(oldFolder, oldName, newFolder, newName, flags);
}

int linkat(int oldFolder, const char* oldName, int newFolder, const char* newName, int flags) {
    static int (*real)(int, const char*, int, const char*, int);
    if (getenv("QUORVEL_FAULT_NO_LINKS")) {
        errno = EPERM;
        return -1;
    }
    if (!real)
        real = (int (*)(int, const char*, int, const char*, int))dlsym(RTLD_NEXT, "linkat");
    return real(oldFolder, oldName, newFolder, newName, flags);
}

int link(const char* oldPath, const char* newPath) {
    static int (*real)(const char*, const char*);
    if (getenv("QUORVEL_FAULT_NO_LINKS")) {
        errno = EPERM;
        return -1;
    }
    if (!real)
        real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "link");
    return real(oldPath, newPath);
}
