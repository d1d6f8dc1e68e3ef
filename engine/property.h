// morva5::Property: a value of a record together with whether it is known.
#pragma once

namespace morva5 {

template <typename T>
class Property {
public:
    Property() = default;

    Property& operator=(const T& value) {
        value_ = value;
        known_ = true;
        return *this;
    }

    // Back to the default value, not known.
    void reset() {
        known_ = false;
        value_ = T{};
    }

    bool known() const { return known_; }
    const T& value() const { return value_; }

private:
    bool known_ = false;  // whether value_ was assigned since construction or the last reset
    T value_{};           // the value; default (0 or empty) while not known
};

}  // namespace morva5
