// The carrier's back door, lean and checkmark.
#include "engine/async/loop_awaiters.h"
#include "engine/object/game_object.h"
#include "gameplay/carriers/carrier.h"

namespace tidewind {

namespace {
constexpr int Rear0 = 0, Rear2 = 2, Top0 = 0;

void ShowRenderer(engine::Renderer* renderer, bool shown) {
    renderer->SetEnabled(shown);
}
}  // namespace

// Adding the handle to _backMotions lets the next open or close cancel this tween. The callback
// holds an engine handle to the renderer, so a tick after the renderer is destroyed does nothing.
engine::MotionHandle Carrier::BlendShape(engine::SkinnedMeshRenderer* renderer, int shape, float from,
                                         float to, float duration) {
    auto handle = engine::Tween::Create(from, to, duration)
                      .Bind([target = engine::Handle<engine::SkinnedMeshRenderer>(renderer), shape](float w) {
                          if (auto* r = target.Get()) r->SetBlendShapeWeight(shape, w);
                      });
    _backMotions->Add(handle);
    Register(handle);
    return handle;
}

void Carrier::ApplyOpenBackMotion(bool immediate) {
    // The task is dropped, so callers cannot wait for the door; they can poll IsBackMotionPlaying
    // instead.
    OpenBack(immediate).Forget();
}

void Carrier::ApplyCloseBackMotion(bool immediate) {
    CloseBack(immediate).Forget();
}

engine::Task<> Carrier::OpenBack(bool immediate) {
    auto* rear = BackRearRenderer;
    auto* top = BackTopRenderer;
    if (!rear || !top) co_return;
    // Cancelled before the immediate branch too, otherwise a running close could go on writing
    // weights after the door is set open.
    _backMotions->Cancel();
    if (immediate) {
        ShowRenderer(rear, false);
        ShowRenderer(top, false);
        co_return;
    }
    auto token = ReturnToken();
    ShowRenderer(rear, true);
    ShowRenderer(top, true);
    rear->SetBlendShapeWeight(Rear0, 100);
    rear->SetBlendShapeWeight(Rear2, 100);
    top->SetBlendShapeWeight(Top0, 100);
    try {
        // Not awaited: this 0.3 s tween runs beside the lift and drop, which take 0.2 + 0.05 =
        // 0.25 s. The 0.6 s fold follows them, so opening lasts about 0.85 s.
        BlendShape(rear, Rear0, 100, 0, 0.3f);
        auto lift = BlendShape(rear, Rear2, 0, 100, 0.2f).ToTask(token);
        co_await lift;
        auto drop = BlendShape(rear, Rear2, 100, 0, 0.05f).ToTask(token);
        co_await drop;
        auto fold = BlendShape(top, Top0, 100, 0, 0.6f).ToTask(token);
        co_await fold;
    } catch (const engine::OperationCanceledException&) {
        // Leaves before the two hides below, so a cancelled opening does not hide a door that a
        // newer motion may be showing.
        co_return;
    }
    ShowRenderer(rear, false);
    ShowRenderer(top, false);
}

engine::Task<> Carrier::CloseBack(bool immediate) {
    auto* rear = BackRearRenderer;
    auto* top = BackTopRenderer;
    if (!rear || !top) co_return;
    _backMotions->Cancel();
    if (immediate) {
        ShowRenderer(rear, true);
        ShowRenderer(top, true);
        top->SetBlendShapeWeight(Top0, 100);
        rear->SetBlendShapeWeight(Rear0, 100);
        co_return;
    }
    auto token = ReturnToken();
    ShowRenderer(rear, false);
    // The weight is reset before the renderer is shown, so the top does not appear for a moment in
    // its previous shape.
    top->SetBlendShapeWeight(Top0, 0);
    ShowRenderer(top, true);
    try {
        auto unfold = BlendShape(top, Top0, 0, 100, 0.6f).ToTask(token);
        co_await unfold;
        // The rear stayed hidden while the top unfolded; both weights are zeroed before it appears
        // so that it grows from the start of its shape.
        rear->SetBlendShapeWeight(Rear0, 0);
        rear->SetBlendShapeWeight(Rear2, 0);
        ShowRenderer(rear, true);
        auto lift = BlendShape(rear, Rear2, 0, 100, 0.05f).ToTask(token);
        co_await lift;
    } catch (const engine::OperationCanceledException&) {
        co_return;
    }
    // The last two tweens overlap and are not awaited, so the coroutine ends up to 0.3 s before
    // the door is still. They start outside the try block because nothing waits on them.
    BlendShape(rear, Rear2, 100, 0, 0.3f);
    BlendShape(rear, Rear0, 0, 100, 0.2f);
}

void Carrier::ApplyBeginTransferMotion() {
    if (_isTransferMotionDisabled) return;
    _transferMotions->Cancel();
    auto* tr = transform();
    // Stored once and reused. If a second transfer begins while the carrier is displaced, reading
    // the position again would make it drift: resting at z = 5 with forward +z, it leans to 4.9,
    // and an interruption at 4.95 must still lead back to 5.
    if (!_originalPosition) _originalPosition = tr->position();
    LeanTo(*_originalPosition, *_originalPosition - tr->forward() * 0.1f);
}

void Carrier::ApplyEndTransferMotion() {
    if (_isTransferMotionDisabled) return;
    _transferMotions->Cancel();
    if (HeadRenderer) HeadRenderer->transform()->SetLocalScale(engine::Vector3::one());
    // Starts from the current position rather than the full lean, so ending a transfer halfway
    // through the lean causes no jump.
    auto* tr = transform();
    // a transfer that never began has no lean to undo
    LeanTo(tr->position(), _originalPosition.value_or(tr->position()));
}

void Carrier::LeanTo(engine::Vector3 from, engine::Vector3 to) {
    auto handle = engine::Tween::Create(from, to, 0.2f)
                      .Bind([target = engine::Handle<engine::Transform>(transform())](engine::Vector3 p) {
                          if (auto* t = target.Get()) t->SetPosition(p);
                      });
    _transferMotions->Add(handle);
    Register(handle);
}

// Not tied to the rent: a completed carrier keeps its checkmark to the end of the scene.
void Carrier::ApplyCheckmarkMotion() {
    if (!Checkmark) return;
    Checkmark->SetActive(true);
    auto target = engine::Handle<engine::Transform>(Checkmark->transform());
    engine::Tween::Create(2.0f, 1.0f, 0.5f).WithEase(engine::Ease::InOutBack).Bind([target](float s) {
        if (auto* t = target.Get()) t->SetLocalScale({s, s, s});
    });
    engine::Tween::Create(10.0f, 0.0f, 0.5f).WithEase(engine::Ease::InOutBack).Bind([target](float z) {
        if (auto* t = target.Get()) t->SetLocalRotation(engine::Quaternion::Euler(0, 0, z));
    });
    // Set after both tweens are created, this keeps the checkmark invisible until the scale tween
    // next writes. It then shrinks from 2 to 1 while its tilt turns from 10 degrees to 0, both
    // over 0.5 s.
    Checkmark->transform()->SetLocalScale(engine::Vector3::zero());
}

}  // namespace tidewind
