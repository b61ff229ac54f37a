/*
 * Small components that react to animation events, bend text along an arc and open clicked links,
 * plus their registration. Animation events reach the first two by function name. CurvedText hooks
 * into the text's mesh generation while it is enabled, and it must unhook before it goes away,
 * because the listener holds a plain pointer to it.
 */
#include "ui/widgets/presentation_helpers.h"

#include <cmath>

#include "engine/object/component_registry.h"
#include "engine/object/game_object.h"
#include "platform/browser/url_opener.h"
#include "ui/stateful/stateful_ui_utils.h"

namespace tidewind {

void AnimationCompletionHandler::OnAnimationEvent(const engine::AnimationEvent& e) {
    // Events with another name are ignored, so one clip can carry events for several components.
    if (e.functionName == "OnComplete") OnComplete();
}

// ---- SetTextAnimation

engine::TextGraphic* SetTextAnimation::Target() const {
    if (auto* t = Text.Get()) return t;
    return gameObject()->GetComponent<engine::TextGraphic>();
}

static std::string* TextField(engine::TextGraphic* g) {
    // A null graphic is allowed: both casts then give null, and callers skip their work.
    if (auto* s = dynamic_cast<engine::StyledText*>(g)) return &s->text;
    if (auto* t = dynamic_cast<engine::Text*>(g)) return &t->text;
    return nullptr;
}

void SetTextAnimation::Awake() {
    // Keeps the authored text as the pattern. Each number is formatted from it, so "Score {0}"
    // shows "Score 7" and later "Score 8"; after the first change the visible text no longer has a
    // placeholder.
    if (auto* s = TextField(Target())) _format = *s;
}

void SetTextAnimation::SetTextInt(const engine::AnimationEvent& e) {
    if (auto* s = TextField(Target()))
        *s = StatefulUiUtils::FormatComposite(_format, {std::to_string(e.intParameter)});
}

void SetTextAnimation::OnAnimationEvent(const engine::AnimationEvent& e) {
    if (e.functionName == "SetTextInt") SetTextInt(e);
}

void SetTextAnimation::RemapReferences(const engine::ObjectRemap& remap) {
    remap.Remap(Text);
}

// ---- CurvedText

CurvedText::~CurvedText() {
    Unsubscribe();
}

void CurvedText::Awake() {
    if (!_text.Get())
        _text = engine::Handle<engine::TextGraphic>(gameObject()->GetComponent<engine::TextGraphic>());
}

void CurvedText::OnEnable() {
    // Repeated here so that a text added after the first Awake is still found; an already known
    // text is kept.
    Awake();
    auto* text = _text.Get();
    if (!text) return;
    // The guard keeps a second enable from adding another listener, which would bend the same
    // vertices twice.
    if (!_listener)
        _listener = text->AddPreRenderListener([this](engine::TextInfo& info) { Curve(info, Arc); });
    text->ForceMeshUpdate();
}

void CurvedText::OnDisable() {
    // Must come before the forced update, so that the new mesh is built without the listener and
    // the text is straight again.
    Unsubscribe();
    if (auto* text = _text.Get()) text->ForceMeshUpdate();
}

void CurvedText::OnDestroy() {
    Unsubscribe();
}

void CurvedText::Unsubscribe() {
    // Zero means not subscribed. Disabling, destroying and the destructor can all end here, and
    // the later calls do nothing.
    if (!_listener) return;
    if (auto* text = _text.Get()) text->RemovePreRenderListener(_listener);
    _listener = 0;
}

void CurvedText::Curve(engine::TextInfo& info, float arc) {
    using engine::Vector3;
    // An arc near zero would make the sine in the radius vanish, so the text stays straight.
    if (std::fabs(arc) < 1e-5f || info.characters.empty()) return;
    auto& v = info.vertices;
    auto quad = [&](const engine::TextCharacterInfo& c) {
        return c.isVisible && c.vertexIndex >= 0 && c.vertexIndex + 3 < static_cast<int>(v.size());
    };
    float minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    bool any = false;
    for (auto& c : info.characters) {
        if (!quad(c)) continue;
        any = true;
        for (int k = 0; k < 4; ++k) {
            const Vector3& p = v[c.vertexIndex + k];
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
    }
    // The width is a divisor below, so text without visible quads or with too little width is left
    // alone.
    if (!any || maxX - minX < MinTextWidth) return;
    Vector3 centre{(minX + maxX) * 0.5f, (minY + maxY) * 0.5f, 0};
    float width = maxX - minX;
    // The first line's height above its baseline: each further line sits that much inside.
    float upper = info.lines.empty() ? 0 : info.lines[0].ascender - info.lines[0].baseline;
    float halfArc = arc * 0.5f * engine::Mathf::Deg2Rad;
    Vector3 sum{};
    int count = 0;
    for (auto& c : info.characters) {
        if (!quad(c)) continue;
        Vector3* q = &v[c.vertexIndex];
        float mid = (q[0].x + q[2].x) * 0.5f;
        float p = (mid - minX) / width;
        // p runs from 0 at the left end to 1 at the right. With width 200 and arc 180 the radius
        // is 100; a character at p 0.75 gets -45 degrees, lands right of the top and is turned by
        // -45. The middle one, at -90 degrees, stays upright.
        float theta = ((p - 0.5f) * arc - 90) * engine::Mathf::Deg2Rad;
        float r = width / (2 * std::sin(halfArc)) - upper * static_cast<float>(c.lineNumber);
        Vector3 position{std::cos(theta) * r, -std::sin(theta) * r, 0};
        float turn = -std::atan2(std::sin(theta), std::cos(theta)) * engine::Mathf::Rad2Deg - 90;
        auto rotation = engine::Quaternion::AngleAxis(turn, Vector3::forward());
        for (int k = 0; k < 4; ++k) {
            // Measured from the character's middle on its baseline, so it turns about the point
            // that lies on the arc.
            Vector3 local{q[k].x - mid, q[k].y - c.baseline, q[k].z};
            q[k] = position + rotation * local;
            sum = sum + q[k];
            ++count;
        }
    }
    // The count cannot be zero, since at least one visible quad was found above.
    Vector3 average = sum / static_cast<float>(count);
    // The arc is built around x = 0 and needs only the old centre there. Vertically the average of
    // the moved vertices is brought back to the old centre, so the text keeps its place.
    Vector3 shift{centre.x, centre.y - average.y, centre.z - average.z};
    for (auto& c : info.characters) {
        if (!quad(c)) continue;
        for (int k = 0; k < 4; ++k) v[c.vertexIndex + k] = v[c.vertexIndex + k] + shift;
    }
}

// ---- HyperLinkOpener

void HyperLinkOpener::OnPointerClick(engine::PointerEventData& e) {
    auto* text = gameObject()->GetComponent<engine::TextGraphic>();
    if (!text) return;
    int link = text->FindIntersectingLink(e.position);
    // A negative index means the click hit no link; it must not reach the array below.
    if (link < 0) return;
    platform::UrlOpener::Open(text->textInfo().links[link].id);
}

void RegisterPresentationHelperTypes() {
    using engine::ComponentRegistry;
    // The four types are registered together, so finding one of them shows that an earlier call
    // did the work.
    if (ComponentRegistry::Find("CurvedText")) return;
    ComponentRegistry::Register<AnimationCompletionHandler>("AnimationCompletionHandler");
    ComponentRegistry::Register<SetTextAnimation>("SetTextAnimation").Field("text", &SetTextAnimation::Text);
    ComponentRegistry::Register<CurvedText>("CurvedText").Field("arc", &CurvedText::Arc);
    ComponentRegistry::Register<HyperLinkOpener>("HyperLinkOpener");
}

}  // namespace tidewind
