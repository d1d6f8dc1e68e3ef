// morva5::Hook: one event of the unpacker, an ordered list of listeners.
//
// A hook owns its listeners; they are kept in registration order and are
// never removed one by one.  Raising an event walks a snapshot of the list,
// so a listener registered while the event is being raised is first called
// the next time it is raised.
#pragma once

#include <cassert>
#include <memory>
#include <vector>

#include "engine/exceptions.h"
#include "engine/listener.h"

namespace morva5 {

template <typename... Args>
class Hook {
public:
    using Function = typename Listener<Args...>::Function;

    Hook() = default;
    Hook(const Hook&) = delete;
    Hook& operator=(const Hook&) = delete;

    // Appends a listener and returns it; it lives as long as the hook.
    Listener<Args...>& add(Function function, void* userData) {
        assert(function != nullptr);
        listeners_.push_back(std::make_unique<Listener<Args...>>(function, userData));
        return *listeners_.back();
    }

    // Raises the event as a notification: every listener is called, in
    // order, and the answers are ignored.
    void notify(Args... args) const {
        for (const Listener<Args...>* listener : snapshot()) listener->call(args...);
    }

    // Raises the event as a query.  The answer starts as true; the first
    // listener that answers false decides it, and the listeners after it are
    // not called.  With no listeners the answer is true.
    bool ask(Args... args) const {
        for (const Listener<Args...>* listener : snapshot()) {
            if (!listener->call(args...)) return false;
        }
        return true;
    }

    // Raises the event as a query whose false answer abandons the work: the
    // cancellation is thrown as vellox5::exception::Evacuation, which carries
    // no message.
    void demand(Args... args) const {
        if (!ask(args...)) throw vellox5::exception::Evacuation("");
    }

    std::size_t size() const { return listeners_.size(); }
    bool empty() const { return listeners_.empty(); }

private:
    // The listeners as they stand when raising begins.
    std::vector<const Listener<Args...>*> snapshot() const {
        std::vector<const Listener<Args...>*> copy;
        copy.reserve(listeners_.size());
        for (const auto& listener : listeners_) copy.push_back(listener.get());
        return copy;
    }

    std::vector<std::unique_ptr<Listener<Args...>>> listeners_;  // in registration order
};

}  // namespace morva5
