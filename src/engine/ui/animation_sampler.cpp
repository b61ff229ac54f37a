/*
 * Poses an object from an animation clip and delivers clip events to its components. Each
 * binding's path selects a node below the target, its type selects a writer from a shared table,
 * and the writer changes the one float its property names. Writers report an unknown property with
 * false, which sampling ignores, so a clip can pose an object that has only some of its parts.
 * Other code can extend the table through RegisterType.
 */
#include "engine/ui/animation_sampler.h"

#include <map>

#include "engine/object/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace tidewind::engine {
namespace {

// Matches exactly the prefix, a dot and one axis letter: "localScale.x" has 12 characters against
// a prefix of 10. The length test comes first so that the index of the dot is in range. On false,
// v is unchanged.
bool SetAxis(Vector3& v, const std::string& property, const std::string& prefix, float value) {
    if (property.size() != prefix.size() + 2 || property.compare(0, prefix.size(), prefix) != 0 ||
        property[prefix.size()] != '.')
        return false;
    switch (property.back()) {
        case 'x':
            v.x = value;
            return true;
        case 'y':
            v.y = value;
            return true;
        case 'z':
            v.z = value;
            return true;
        default:
            return false;
    }
}

bool SetColor(Color& c, const std::string& property, float value) {
    if (property == "color.r") return c.r = value, true;
    if (property == "color.g") return c.g = value, true;
    if (property == "color.b") return c.b = value, true;
    if (property == "color.a") return c.a = value, true;
    return false;
}

bool SetTransform(GameObject& node, const std::string& p, float value) {
    Transform* t = node.transform();
    // Setters take whole vectors, so the current one is read, one axis replaced and the result
    // written back. Curves for x, y and z can thus each run alone without resetting the others.
    Vector3 v = t->localPosition();
    if (SetAxis(v, p, "localPosition", value)) return t->SetLocalPosition(v), true;
    v = t->localScale();
    if (SetAxis(v, p, "localScale", value)) return t->SetLocalScale(v), true;
    v = t->localEulerAngles();
    if (SetAxis(v, p, "localEulerAngles", value)) return t->SetLocalEulerAngles(v), true;
    auto* rt = dynamic_cast<RectTransform*>(t);
    if (!rt) return false;
    Vector2 a = rt->anchoredPosition();
    // Widened to three axes so that SetAxis can serve the 2D properties too.
    Vector3 a3{a.x, a.y, 0};
    if (SetAxis(a3, p, "anchoredPosition", value)) return rt->SetAnchoredPosition({a3.x, a3.y}), true;
    Vector2 s = rt->sizeDelta();
    Vector3 s3{s.x, s.y, 0};
    if (SetAxis(s3, p, "sizeDelta", value)) return rt->SetSizeDelta({s3.x, s3.y}), true;
    return false;
}

// The constexpr branch compiles the fill call for Image alone, as the template is also used with
// the text types.
template <class G>
bool SetGraphic(GameObject& node, const std::string& p, float value) {
    auto* g = node.GetComponent<G>();
    if (!g) return false;
    if (SetColor(g->color, p, value)) return true;
    if constexpr (std::is_same_v<G, Image>)
        if (p == "fillAmount") return g->SetFillAmount(value), true;
    return false;
}

// Built on first use, so types can be registered before any sampling has happened.
std::map<std::string, AnimatedPropertySetter>& Setters() {
    static std::map<std::string, AnimatedPropertySetter> setters{
        {"GameObject",
         [](GameObject& n, const std::string& p, float v) {
             if (p != "active") return false;
             // A curve yields floats, so the switch flips halfway: 0.5 is still inactive, 0.6
             // active.
             n.SetActive(v > 0.5f);
             return true;
         }},
        {"Transform", SetTransform},
        {"RectTransform", SetTransform},
        {"Image", SetGraphic<Image>},
        {"Text", SetGraphic<Text>},
        {"StyledText", SetGraphic<StyledText>},
        {"CanvasGroup",
         [](GameObject& n, const std::string& p, float v) {
             auto* g = n.GetComponent<CanvasGroup>();
             if (!g || p != "alpha") return false;
             g->alpha = v;
             return true;
         }},
    };
    return setters;
}

}  // namespace

void AnimationSampler::RegisterType(const std::string& type, AnimatedPropertySetter setter) {
    Setters()[type] = std::move(setter);
}

void AnimationSampler::Sample(const AnimationClip& clip, GameObject* target, float time) {
    if (!target) return;
    auto& setters = Setters();
    clip.Sample(time, [&](const CurveBinding& b, float value) {
        // An empty path means the target itself; a path that finds no node skips the binding
        // below.
        Transform* node = b.path.empty() ? target->transform() : target->transform()->Find(b.path);
        auto it = setters.find(b.type);
        if (node && it != setters.end()) it->second(*node->gameObject(), b.property, value);
    });
}

void AnimationSampler::SendEvent(GameObject* target, const AnimationEvent& e) {
    if (!target) return;
    // Receivers are gathered before any is called, since a handler may change the component list
    // being indexed. One disabled by an earlier handler still gets this event.
    std::vector<IAnimationEventReceiver*> receivers;
    for (int i = 0; i < target->componentCount(); ++i) {
        auto* c = target->GetComponentAt(i);
        if (auto* r = dynamic_cast<IAnimationEventReceiver*>(c); r && c->isActiveAndEnabled())
            receivers.push_back(r);
    }
    for (auto* r : receivers) r->OnAnimationEvent(e);
}

}  // namespace tidewind::engine
