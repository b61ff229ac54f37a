/*
 * Gives global access to the container's message bus. RegisterMessageBus adds a build callback
 * that sets the provider; Bus throws before that, or once the bus is gone.
 */
#include "engine/bus/global_message_pipe.h"

#include <stdexcept>

namespace tidewind::engine {

namespace {
std::weak_ptr<MessageBus>& Provider() {
    // Weak, so this static does not prolong the bus's life; callers of Bus share ownership while
    // they use it.
    static std::weak_ptr<MessageBus> bus;
    return bus;
}
}  // namespace

void GlobalMessagePipe::SetProvider(IObjectResolver& resolver) {
    Provider() = resolver.Resolve<MessageBus>();
}

bool GlobalMessagePipe::HasProvider() {
    return !Provider().expired();
}

std::shared_ptr<MessageBus> GlobalMessagePipe::Bus() {
    auto bus = Provider().lock();
    if (!bus) throw std::logic_error("GlobalMessagePipe has no provider: the message bus is not built");
    return bus;
}

void GlobalMessagePipe::Reset() {
    Provider().reset();
}

void RegisterMessageBus(ContainerBuilder& builder) {
    builder.Register<MessageBus>(Lifetime::Singleton);
    builder.RegisterBuildCallback(
        [](IObjectResolver& resolver) { GlobalMessagePipe::SetProvider(resolver); });
}

}  // namespace tidewind::engine
