#pragma once
#include <string>

#include "core/views/fresh_on_copy.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_effect.h"
#include "ui/monitors/monitor_base.h"

namespace tidewind {

// The tutorial hand, the typed tutorial text and a shader-effect fade, placed
// over world points. Always on; only its parts show and hide.
class TutorialMonitor : public MonitorBase {
public:
    static constexpr float SecondsPerCharacter = 0.02f;
    static constexpr float HandGlideSecondsPerUnit = 0.0006f;
    static constexpr float MirrorViewportX = 0.75f;

    void SetFade(engine::Vector3 worldPoint, float v, engine::Vector2 offset, float duration, float delay);
    void SetHand(engine::Vector3 worldPoint, engine::Vector2 offset);
    void HideHand();
    void SetText(const std::string& text, float offset, engine::Vector3 worldPoint);
    void ClearText();

    bool IsHandShown() const;
    // How many characters of the text are typed so far; -1 when all of it shows.
    int TypedCharacters() const { return _typed; }
    engine::RectTransform* Hand() const { return _hand.Get(); }
    engine::RectTransform* TextPanel() const;

protected:
    void Awake() override;

private:
    engine::Component* TextWidget();
    void HideUntyped(engine::TextInfo& info) const;
    void Place(engine::RectTransform* rect, engine::Vector3 worldPoint, engine::Vector2 offset);

    engine::Handle<engine::RectTransform> _fade;
    engine::Handle<engine::UIEffect> _fadeEffect;
    engine::MotionHandle _fadeMotion;
    engine::Handle<engine::RectTransform> _hand;
    FreshOnCopy<engine::MotionGroup> _handMotions;
    FreshOnCopy<engine::MotionGroup> _typing;
    FreshOnCopy<engine::MotionGroup> _fadeMotions;
    int _typed = -1;
    engine::Handle<engine::TextGraphic> _listenedText;
};

}  // namespace tidewind
