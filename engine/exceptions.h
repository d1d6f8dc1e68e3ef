// The exception family of the whole system.
//
// Every failure is thrown as one of these, by value, and caught by
// reference.  Each object carries two texts: the message (what failed,
// often naming the operation and, for file-system errors, the file) and the
// module (which component failed).  The front end shows them as
// module + " exception: " + message + "."; a cancellation is silent.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace un {

class exception : public std::exception {
public:
    exception(std::string message, std::string module)
        : message_(std::move(message)), module_(std::move(module)) {}
    ~exception() override = default;

    const std::string& message() const { return message_; }
    const std::string& module() const { return module_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
    std::string module_;
};

}  // namespace un

namespace vellox5::exception {

// The engine's own failures.
class Exception : public un::exception {
public:
    Exception(std::string message, std::string module)
        : un::exception(std::move(message), std::move(module)) {}
};

#define VELLOX5_ENGINE_EXCEPTION(Name, moduleText)                       \
    class Name : public Exception {                                      \
    public:                                                              \
        explicit Name(std::string message)                               \
            : Exception(std::move(message), moduleText) {}               \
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

// A file-system operation failed; the message ends in the file's name.
class Exception : public un::exception {
public:
    explicit Exception(std::string message) : un::exception(std::move(message), "I/O") {}
};

// Opening for reading, or reading, failed.
class InputException : public Exception {
public:
    explicit InputException(std::string message) : Exception(std::move(message)) {}
};

// Creating or writing failed.
class OutputException : public Exception {
public:
    explicit OutputException(std::string message) : Exception(std::move(message)) {}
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
