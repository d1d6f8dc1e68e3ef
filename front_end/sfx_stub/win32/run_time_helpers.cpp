// The standard library's throw helpers, defined for the Windows stub.
//
// The run time's own ones build the standard exceptions, whose messages
// are strings of the library's older implementation: linking them brings
// in a second string implementation (some 50 KB).  In the stub every such
// failure (a length beyond any allocation, an exhausted heap) ends the run
// the same way, as a failure outside the system's family (exit code 3),
// so light exceptions will do.
#include <exception>
#include <new>

namespace {

// A failure the standard library reports: too long, out of range, misused.
struct LibraryFailure : std::exception {
    const char* what() const noexcept override { return "standard library failure"; }
};

}  // namespace

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_length_error(const char*) { throw LibraryFailure(); }
void __throw_logic_error(const char*) { throw LibraryFailure(); }
void __throw_out_of_range_fmt(const char*, ...) { throw LibraryFailure(); }

}  // namespace std
