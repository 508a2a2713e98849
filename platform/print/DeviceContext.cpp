#include "platform/print/DeviceContext.h"

// A context that cannot print (an information context, the screen) keeps these.
int16_t CDeviceContext::StartDoc(const DOCINFO&) {
    return SP_ERROR;
}
int16_t CDeviceContext::StartPage() {
    return SP_ERROR;
}
int16_t CDeviceContext::EndPage() {
    return SP_ERROR;
}
int16_t CDeviceContext::EndDoc() {
    return SP_ERROR;
}
int16_t CDeviceContext::AbortDoc() {
    return SP_ERROR;
}
