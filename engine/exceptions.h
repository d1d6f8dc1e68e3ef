// The exception family of the whole system.
//
// Every failure is thrown as one of these, by value, and caught by
// reference.  Each object carries two texts: the message (what failed,
// often naming the operation and, for file-system errors, the file) and the
// module (which component failed); a failure of a system call carries a
// third, the system's reason.  The front ends show them as text() says; a
// cancellation is silent.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace un {

class exception : public std::exception {
public:
    exception(std::string message, std::string module, std::string reason = {})
        : message_(std::move(message)), module_(std::move(module)), reason_(std::move(reason)) {}
    ~exception() override = default;

    const std::string& message() const { return message_; }
    const std::string& module() const { return module_; }
    // Why the system call behind the failure failed, in the system's own
    // words ("No space left on device", "Access is denied."); empty when no
    // system call failed or the system said nothing.
    const std::string& reason() const { return reason_; }
    const char* what() const noexcept override { return message_.c_str(); }

    // The failure as the front ends show it: module + " exception: " +
    // message + ".", then the reason on a line of its own.
    std::string text() const {
        return module_ + " exception: " + message_ + "." + (reason_.empty() ? "" : "\n" + reason_);
    }

private:
    std::string message_;
    std::string module_;
    std::string reason_;
};

}  // namespace un

namespace vellox5::exception {

// The engine's own failures.
class Exception : public un::exception {
public:
    Exception(std::string message, std::string module, std::string reason = {})
        : un::exception(std::move(message), std::move(module), std::move(reason)) {}
};

// Each takes the reason of the system failure behind it, if any.
#define VELLOX5_ENGINE_EXCEPTION(Name, moduleText)                            \
    class Name : public Exception {                                           \
    public:                                                                   \
        explicit Name(std::string message, std::string reason = {})           \
            : Exception(std::move(message), moduleText, std::move(reason)) {} \
    }

// The user cancelled, or a listener answered a query event with false.
VELLOX5_ENGINE_EXCEPTION(Evacuation, "Evacuation");
// Opening or reading the archive failed.
VELLOX5_ENGINE_EXCEPTION(Input, "Input");
// Making an output file or folder failed.
VELLOX5_ENGINE_EXCEPTION(Output, "Output");
// An engine operation was called in a state that does not allow it.
VELLOX5_ENGINE_EXCEPTION(BadArgument, "Bad argument");
// The archive's format, or a feature of it, is not supported.
VELLOX5_ENGINE_EXCEPTION(UnsupportedFormat, "Unsupported format");
// An entry uses a compression method that cannot be decoded.
VELLOX5_ENGINE_EXCEPTION(UnsupportedMethod, "Unsupported method");
// The archive's structure is damaged.
VELLOX5_ENGINE_EXCEPTION(BadFormat, "Bad format");
// An entry's data is damaged (checksum mismatch).
VELLOX5_ENGINE_EXCEPTION(BadData, "Bad data");

#undef VELLOX5_ENGINE_EXCEPTION

}  // namespace vellox5::exception

namespace io {

// A file-system operation failed; the message ends in the file's name, the
// reason is the system's (io::platform::failureReason) when a system call
// failed.
class Exception : public un::exception {
public:
    explicit Exception(std::string message, std::string reason = {})
        : un::exception(std::move(message), "I/O", std::move(reason)) {}
};

// Opening for reading, or reading, failed.
class InputException : public Exception {
public:
    explicit InputException(std::string message, std::string reason = {})
        : Exception(std::move(message), std::move(reason)) {}
};

// Creating or writing failed.
class OutputException : public Exception {
public:
    explicit OutputException(std::string message, std::string reason = {})
        : Exception(std::move(message), std::move(reason)) {}
};

}  // namespace io

namespace stream {

// A stream-layer failure; thrown with the module "stream".
class Exception : public un::exception {
public:
    Exception(std::string message, std::string module)
        : un::exception(std::move(message), std::move(module)) {}
};

}  // namespace stream

namespace format {

// Reading or writing a record in its format failed; module "format".
class Exception : public un::exception {
public:
    Exception(std::string message, std::string module)
        : un::exception(std::move(message), std::move(module)) {}
};

}  // namespace format

namespace algorithm {

// A cipher or decompressor failed; the module names the component
// ("algorithm", "ImplodeDecompressor", "ShrinkDecompressor").
class Exception : public un::exception {
public:
    Exception(std::string message, std::string module)
        : un::exception(std::move(message), std::move(module)) {}
};

}  // namespace algorithm
