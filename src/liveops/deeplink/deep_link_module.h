#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/bootstrap/installer_base.h"
#include "engine/bus/message_bus.h"
#include "engine/di/container_builder.h"
#include "engine/di/entry_points.h"
#include "engine/di/object_resolver.h"
#include "engine/prefs/enum_text.h"

namespace tidewind {

class AnalyticsModule;

enum class DeepLinkType : int { Event = 0 };

// One part of a link: its type and its value (empty when the part has none).
struct DeepLinkInfo {
    DeepLinkType Type = DeepLinkType::Event;
    std::string Value;
};

struct DeepLinkActivatedMessage {
    std::vector<DeepLinkInfo> Infos;
};

// Reads a link "tidewind://type/value&type/value", reports it and announces its parts.
class DeepLinkModule : public ModuleBase, public engine::IStartable {
public:
    using Interfaces = engine::TypeList<engine::IStartable>;

    static constexpr const char* Scheme = "tidewind://";
    static constexpr size_t SchemeLength = 11;

    // Whether the text begins with the game's scheme (case ignored).
    static bool HasScheme(std::string_view url);

    explicit DeepLinkModule(engine::IObjectResolver& resolver);
    ~DeepLinkModule() override;
    // Listens for links and opens the one the game was launched by.
    void Start() override;
    void Activate(const std::string& absoluteUrl);
    // The parts of a link whose type is known, in order; nothing for a text without the scheme.
    static std::vector<DeepLinkInfo> Parse(const std::string& absoluteUrl);

private:
    engine::IObjectResolver* _resolver;
    engine::Publisher<DeepLinkActivatedMessage> _activatedPub;
};

}  // namespace tidewind

template <>
struct tidewind::engine::EnumText<tidewind::DeepLinkType> {
    static constexpr std::pair<tidewind::DeepLinkType, std::string_view> Members[] = {
        {tidewind::DeepLinkType::Event, "Event"}};
};
