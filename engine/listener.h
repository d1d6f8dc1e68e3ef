// morva5::Listener: one function registered on an event of the unpacker,
// with the user-data pointer that is handed back to it on every call.
//
// The function takes the event's argument (when the event has one) and then
// the user data, and returns true to let the work go on.  Notifications
// ignore the answer; queries combine the answers (see morva5::Hook).
#pragma once

namespace morva5 {

template <typename... Args>
class Listener {
public:
    using Function = bool (*)(Args..., void* userData);

    Listener(Function function, void* userData) : function_(function), userData_(userData) {}

    bool call(Args... args) const { return function_(args..., userData_); }

    void* userData() const { return userData_; }

private:
    Function function_;  // what to call; never null
    void* userData_;     // passed back untouched as the last argument
};

}  // namespace morva5
