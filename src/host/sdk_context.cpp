/*
 * Formats printf-style trace lines into a string and hands each one to the sink at level 1. It is
 * gated either by a context's traceOn flag and sink or by a caller's own sink and flag. It also
 * answers the context's clock, or the system clock when none is set.
 */
#include "host/sdk_context.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/trace_log.h"

namespace {

void traceV(CSlout* sink, const char* format, va_list args) {
    va_list copy;
    // The measuring vsnprintf call consumes the va_list it is given, so it works on a copy and the
    // original stays usable for the real write below.
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size < 0)
        return;
    // The extra byte gives vsnprintf room for its terminator; resize then drops it, so the sink
    // gets exactly `size` characters.
    std::string line(static_cast<size_t>(size) + 1, '\0');
    std::vsnprintf(line.data(), line.size(), format, args);
    line.resize(static_cast<size_t>(size));
    sink->MessageW(1, line);
}

}  // namespace

Clock& itunesSdkClock(ItunesSdkContext* context) {
    if (context != nullptr && context->clock != nullptr)
        return *context->clock;
    return systemClock();
}

void itunesSdkTrace(ItunesSdkContext* context, const char* format, ...) {
    if (context == nullptr || context->traceOn.load() == 0 || context->traceSink == nullptr)
        return;
    va_list args;
    va_start(args, format);
    traceV(context->traceSink, format, args);
    va_end(args);
}

void itunesSdkTraceTo(CSlout* sink, int traceOn, const char* format, ...) {
    if (sink == nullptr || traceOn == 0)
        return;
    va_list args;
    va_start(args, format);
    traceV(sink, format, args);
    va_end(args);
}
