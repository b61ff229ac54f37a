#pragma once
#include <memory>

#include "engine/bus/message_bus.h"
#include "engine/di/container_builder.h"

namespace tidewind::engine {

// The bus for objects the container did not create. A build callback sets the
// provider; it is held weakly, so it ends with the scope that owns the bus.
class GlobalMessagePipe {
public:
    static void SetProvider(IObjectResolver& resolver);
    static bool HasProvider();
    // Raises std::logic_error when no provider is set or its scope has ended.
    static std::shared_ptr<MessageBus> Bus();
    static void Reset();

    template <class T>
    static Publisher<T> GetPublisher() {
        return Bus()->GetPublisher<T>();
    }
    template <class T>
    static Subscriber<T> GetSubscriber() {
        return Bus()->GetSubscriber<T>();
    }
    template <class T>
    static AsyncPublisher<T> GetAsyncPublisher() {
        return Bus()->GetAsyncPublisher<T>();
    }
    template <class T>
    static AsyncSubscriber<T> GetAsyncSubscriber() {
        return Bus()->GetAsyncSubscriber<T>();
    }
};

// Registers the bus as a singleton and makes the built container the global provider.
void RegisterMessageBus(ContainerBuilder& builder);

}  // namespace tidewind::engine
