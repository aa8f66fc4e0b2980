#pragma once
// The error kinds the game and framework raise. Messages are the system's own
// texts; each kind can be caught by its own type or as ge::Exception.

#include <stdexcept>
#include <string>

namespace ge {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    const std::string message() const { return what(); }
};

// A general failure of the system.
class SystemException : public Exception {
public:
    using Exception::Exception;
};

class NullReferenceException : public Exception {
public:
    NullReferenceException() : Exception("Object reference not set to an instance of an object.") {}
    using Exception::Exception;
};

class ArgumentException : public Exception {
public:
    using Exception::Exception;
};

// Names the parameter that was null.
class ArgumentNullException : public ArgumentException {
public:
    explicit ArgumentNullException(std::string paramName)
        : ArgumentException("Value cannot be null. (Parameter '" + paramName + "')"),
          paramName_(std::move(paramName)) {}
    ArgumentNullException(std::string paramName, const std::string& message)
        : ArgumentException(message), paramName_(std::move(paramName)) {}
    const std::string& paramName() const { return paramName_; }

private:
    std::string paramName_;
};

// An index outside a collection.
class ArgumentOutOfRangeException : public ArgumentException {
public:
    explicit ArgumentOutOfRangeException(std::string paramName)
        : ArgumentException(
              "Index was out of range. Must be non-negative and less than the size of the "
              "collection. (Parameter '" +
              paramName + "')"),
          paramName_(std::move(paramName)) {}
    const std::string& paramName() const { return paramName_; }

private:
    std::string paramName_;
};

class DuplicateKeyException : public ArgumentException {
public:
    DuplicateKeyException()
        : ArgumentException("An item with the same key has already been added.") {}
    explicit DuplicateKeyException(const std::string& key)
        : ArgumentException("An item with the same key has already been added. Key: " + key) {}
};

class InvalidOperationException : public Exception {
public:
    using Exception::Exception;
};

class KeyNotFoundException : public Exception {
public:
    KeyNotFoundException() : Exception("The given key was not present in the dictionary.") {}
    using Exception::Exception;
};

class NotImplementedException : public Exception {
public:
    NotImplementedException() : Exception("The method or operation is not implemented.") {}
    using Exception::Exception;
};

// Bad content or an unreadable file; the message names the file.
class ContentException : public Exception {
public:
    using Exception::Exception;
};

}  // namespace ge
