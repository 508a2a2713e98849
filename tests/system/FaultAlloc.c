/* The allocation fault of FaultShim.c, in a library of its own with it: a malloc of its
 * own cannot be preloaded under the sanitizers, whose runtime must set itself up first. */
#include <errno.h>
#include <stddef.h>

extern long long g_allocFailures;
long long Setting(const char* name);
extern void* __libc_malloc(size_t size);

void* malloc(size_t size) {
    if (g_allocFailures > 0) {
        long long limit = Setting("QUORVEL_FAULT_ALLOC_LIMIT");
        if (size >= (size_t)(limit >= 0 ? limit : 65536)) {
            --g_allocFailures;
            errno = ENOMEM;
            return NULL;
        }
    }
    return __libc_malloc(size);
}
