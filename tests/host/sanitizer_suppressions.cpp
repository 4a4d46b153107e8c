// The media host waits for its lock with std::timed_mutex::try_lock_for, which
// libstdc++ 12 implements with pthread_mutex_clocklock. ThreadSanitizer of
// GCC 12 does not intercept that call, so it reports the matching unlock as
// "unlock of an unlocked mutex". Only that report is suppressed; data races
// are still reported.
extern "C" const char* __tsan_default_suppressions() {
    return "mutex:std::timed_mutex::unlock\n";
}
