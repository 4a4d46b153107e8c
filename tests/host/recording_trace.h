#pragma once

// The recording trace is the test kit's; this name stays for the tests that
// include it from here.
#include "support/recording_trace.h"

using testkit::RecordingTrace;
