/*
 * Builds and runs four level features: coloured keys hidden in blocks, and lock, carpet and
 * connected groups laid over rows of carriers. Systems rent a template per feature line when the
 * level is built, hand it its carriers, then initialize it, which holds those carriers and fits
 * the model to the row. Later messages release them: a collected key opens the locks of its
 * colour, a completed carrier makes each carpet give up one carrier, or takes the tape off its
 * connected group. Keys and locks meet only through equal colours. Groups are pooled, so state
 * changed during play is reset in OnReturn or when the group is next initialized.
 */
#include "gameplay/features/carrier_groups.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "core/data_containers/core_data_assets.h"
#include "core/extensions/motion_extensions.h"
#include "core/util/vector3h.h"
#include "core/vocabulary/enum_names.h"
#include "data/sheets/level_sheets.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "gameplay/blocks/block.h"
#include "gameplay/camera/screen_turn.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/carriers/carrier_messages.h"
#include "gameplay/level/level.h"
#include "gameplay/level/level_messages.h"
#include "gameplay/transfer/transfer_messages.h"
#include "services/pools/prefab_module.h"

namespace tidewind {

using engine::Log;
using engine::Quaternion;
using engine::Tween;
using engine::Vector3;

namespace {
using TransformHandle = engine::Handle<engine::Transform>;

// Sort key of a carrier within its row. The screen turn is taken out first, so the order stays
// that of the sheet's board. Pivots at (1, 0, 2) and (2, 0, 2) give 3 and 4.
float XZ(Carrier* c) {
    auto* pivot = PivotOf(c);
    auto p = ScreenTurn::Unturned(pivot, pivot->position());
    return p.x + p.z;
}

// Points closer than 0.00001 give a zero vector instead of a division by almost nothing. A row of
// one carrier takes this path, so callers must accept a zero direction.
Vector3 DirectionOrZero(Vector3 from, Vector3 to) {
    auto d = to - from;
    float m = d.magnitude();
    return m < 0.00001f ? Vector3{} : d * (1.0f / m);
}

// A zero-length vector has no angle, so it counts as 0 degrees. The clamp matters because rounding
// can push the cosine of parallel vectors just past 1, where acos returns NaN.
float AngleDegrees(Vector3 a, Vector3 b) {
    float ma = a.magnitude(), mb = b.magnitude();
    if (ma <= 0 || mb <= 0) return 0;
    float c = std::clamp(Vector3::Dot(a, b) / (ma * mb), -1.0f, 1.0f);
    return std::acos(c) * 57.29578f;
}

// How far a pivot's forward axis stands from the world's forward, on the board as the sheets
// lay it down.
float AngleFromForward(const engine::Transform* pivot) {
    return AngleDegrees(ScreenTurn::Unturned(pivot, pivot->forward()), Vector3::forward());
}

// Makes a setter for a tween to call each frame. It holds a handle, not the raw pointer, so a
// tween that outlives its transform does nothing.
auto SetLocalScale(engine::Transform* t) {
    return [h = TransformHandle(t)](Vector3 s) {
        if (auto* tr = h.Get()) tr->SetLocalScale(s);
    };
}
auto SetPosition(engine::Transform* t) {
    return [h = TransformHandle(t)](Vector3 p) {
        if (auto* tr = h.Get()) tr->SetPosition(p);
    };
}

// The carriers of the level in store order.
std::vector<Carrier*> StoreCarriers(engine::ecs::World& world) {
    auto& views = world.GetPool<CarrierView>();
    std::vector<Carrier*> list;
    // Views without a behaviour are left out, so callers can use each pointer unchecked.
    for (int i = 0; i < views.Count(); ++i)
        if (auto* c = views.Get(views.EntityAt(i)).Behaviour) list.push_back(c);
    return list;
}

// Walks the level's feature lines of `feature`: for each line not handled yet, `create` makes the
// group and `add` takes each carrier of its letters, found in store order.
template <class Create, class Add, class Done>
void ForEachGroupLine(engine::ecs::World& world, const LevelSheetLevel* row, FeatureType feature,
                      const char* who, bool logMissing, Create&& create, Add&& add, Done&& done) {
    if (!row || !row->Carriers) return;
    const auto& sheet = *row->Carriers;
    auto carriers = StoreCarriers(world);
    // Carriers already placed in a group. Without it, a line naming three carriers would be met
    // three times and make three groups.
    std::set<Carrier*> handled;
    std::vector<CarrierType> letters;
    for (auto* carrier : carriers) {
        if (handled.contains(carrier) || !sheet.HasCarrierFeature(carrier->Type, feature) ||
            !sheet.TryGetCarrierGroup(carrier->Type, feature, letters))
            continue;
        // The arguments come from the first carrier of the line met in store order and serve the
        // whole group.
        CarrierFeatureArgs args;
        sheet.TryGetCarrierFeature(carrier->Type, feature, args);
        auto group = create(args);
        // A failed create ends the whole walk, not just this line, so a missing template is
        // reported once instead of once per line.
        if (!group) return;
        for (auto letter : letters) {
            auto it =
                std::find_if(carriers.begin(), carriers.end(), [&](Carrier* c) { return c->Type == letter; });
            // A letter with no carrier in the level is skipped and the group goes on with the
            // others, so a group can have fewer carriers than its line has letters.
            if (it == carriers.end()) {
                if (logMissing) Log::Warning("{0} is not found. {1}", EnumName(letter), who);
                continue;
            }
            add(group, *it);
            handled.insert(*it);
        }
        // Runs after the last add, because the groups measure the whole row when they initialize.
        done(group);
    }
}

// Rents the feature's template and looks for the T component on it. Null means that the features,
// the pool, the prefab or the component is missing; callers must test for it.
template <class T>
T* RentFeature(const std::shared_ptr<Features>& features, const std::shared_ptr<PrefabModule>& pools,
               FeatureType type) {
    auto* original = features ? features->Get(type).Prefab : nullptr;
    auto* go = original && pools ? pools->Rent(original) : nullptr;
    auto* group = go ? go->GetComponent<T>() : nullptr;
    if (!group) {
        Log::Error("[{}] No template for the {} feature", EnumName(type), EnumName(type));
        // The object was rented but lacks the component, so it goes back to the pool instead of
        // being left in the scene.
        if (go) pools->Return(go);
    }
    return group;
}
}  // namespace

// Positions and directions of carriers go through this, so a carrier without a Pivot is measured
// by its own transform.
engine::Transform* PivotOf(Carrier* carrier) {
    return carrier->Pivot ? carrier->Pivot : carrier->transform();
}

// Sorts the carriers by x + z and finds which end is on the left as the carriers themselves face.
// With pivots at x = 0 and x = 4 the direction is (1, 0, 0): if the first one's right is (1, 0, 0)
// the dot is 1 and it is the left end; turned round, the dot is -1 and the last one is.
CarrierRow OrderRow(const std::vector<Carrier*>& carriers) {
    CarrierRow row;
    row.Ordered = carriers;
    std::stable_sort(row.Ordered.begin(), row.Ordered.end(),
                     [](Carrier* a, Carrier* b) { return XZ(a) < XZ(b); });
    // An empty row returns before the ends are set. Callers either test LeftEnd or make sure that
    // they pass at least one carrier.
    if (row.Ordered.empty()) return row;
    auto* first = row.Ordered.front();
    auto* last = row.Ordered.back();
    auto d = DirectionOrZero(PivotOf(first)->position(), PivotOf(last)->position());
    // With a single carrier the direction is zero and this is false, but first and last are the
    // same, so both ends still point to it.
    bool firstIsLeft = Vector3::Dot(d, PivotOf(first)->right()) > 0;
    row.LeftEnd = firstIsLeft ? first : last;
    row.RightEnd = firstIsLeft ? last : first;
    return row;
}

// ---- key -------------------------------------------------------------------------------------

void KeyBlockGroup::OnReturn() {
    GameBehaviourBase::OnReturn();
    Color = {};
    _isCollected = false;
    _blocks.clear();
    ResetModel();
}

// Undoes what a lock's opening does to the model: the flight moves and turns it, and the shrink
// leaves it almost at zero scale. A reused key would otherwise start out of place and too small to
// see.
void KeyBlockGroup::ResetModel() {
    if (!Model) return;
    Model->SetLocalPosition({});
    Model->SetLocalRotation(Quaternion::identity());
    Model->SetLocalScale(Vector3::one());
}

// Links both ways: the key needs its blocks to find its centre, and the block is told which
// feature it carries.
void KeyBlockGroup::AddBlock(Block* block) {
    _blocks.push_back(block);
    block->SetFeature(this);
}

// Puts the key at the average position of its blocks, so it can be called again whenever blocks
// are added. Blocks at x = 0, 1 and 2 put it at x = 1. With no blocks only the colour is applied.
void KeyBlockGroup::Initialize() {
    InjectColorType(Color);
    if (_blocks.empty()) return;
    Vector3 sum;
    for (auto* b : _blocks) sum = sum + b->transform()->position();
    transform()->SetPosition(sum * (1.0f / static_cast<float>(_blocks.size())));
    // The rotation follows the carrier that holds the first block. If that container is not a
    // Carrier, the present rotation stays.
    if (auto* carrier = dynamic_cast<Carrier*>(_blocks.front()->Container()))
        transform()->SetRotation(carrier->transform()->rotation());
}

void KeyBlockGroup::Collect() {
    // Several blocks can lead to the same key, and each may report that it is next. Only the first
    // report publishes the message, so the locks open once.
    if (_isCollected) return;
    _isCollected = true;
    Log::Info("[KeyBlockGroup] Key {} collected", Color.ToString());
    Publish(KeyBlockCollectMessage{this});
}

void KeyBlockGroupSystem::Inject(engine::IObjectResolver& resolver) {
    _features = resolver.TryResolve<Features>();
    _prefabModule = resolver.TryResolve<PrefabModule>();
    _level = resolver.TryResolve<Level>();
}

KeyBlockGroup* KeyBlockGroupSystem::KeyOf(ColorType color) const {
    auto it = _keyByColor.find(color);
    return it == _keyByColor.end() ? nullptr : it->second;
}

void KeyBlockGroupSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<CarrierBlockCreateMessage>(
        bag, [this](const CarrierBlockCreateMessage& m) { CreateKeys(m.carrier); });
    Subscribe<BlockNextTransferUpdateMessage>(bag, [this](const BlockNextTransferUpdateMessage& m) {
        // Only a block that has become next counts. The store is asked as well, so a message whose
        // block no longer has the BlockNextTransfer component collects nothing.
        if (!m.block || !m.IsNextTransfer) return;
        int e = m.block->Entity();
        if (e < 0 || !World().GetPool<BlockNextTransfer>().Has(e)) return;
        if (auto it = _keyByBlock.find(m.block); it != _keyByBlock.end()) it->second->Collect();
    });
}

// Runs once per carrier whose blocks have been created. Blocks of one colour share one key even
// across carriers, so a key is rented only the first time its colour turns up.
void KeyBlockGroupSystem::CreateKeys(Carrier* carrier) {
    if (!carrier) return;
    auto& containers = World().GetPool<FeatureContainer>();
    auto blocks = carrier->GetBlocks();
    for (auto* block : blocks) {
        int e = block->Entity();
        if (block->GetFeatureType() != FeatureType::Key || e < 0 || !containers.Has(e)) continue;
        const auto& data = containers.Get(e).Data;
        // Without a level, the sheet's number is used directly as the colour. CreateLocks maps its
        // numbers in the same way, and both must agree or a key will not find its lock.
        auto color = _level ? _level->GetColor(data) : ColorType(data);
        auto* key = KeyOf(color);
        if (!key) {
            auto* original = _features ? _features->Get(FeatureType::Key).Prefab : nullptr;
            auto* go =
                original && _prefabModule ? _prefabModule->Rent(original, carrier->transform()) : nullptr;
            key = go ? go->GetComponent<KeyBlockGroup>() : nullptr;
            if (!key) {
                Log::Error("[KeyBlockGroupSystem] No key template");
                return;
            }
            _keyByColor[color] = key;
            key->SetColorType(color);
        }
        key->AddBlock(block);
        // Lets the transfer message go straight from a block to its key.
        _keyByBlock[block] = key;
    }
    // Every key is placed again, not just the new ones, because this carrier may have added blocks
    // to a key made earlier and so moved its centre.
    for (auto& [color, key] : _keyByColor) key->Initialize();
}

// ---- lock ------------------------------------------------------------------------------------

void LockCarrierGroup::OnReturn() {
    GameBehaviourBase::OnReturn();
    _colorType = {};
    _carriers.clear();
    transform()->SetLocalScale(Vector3::one());
    if (Lock) Lock->SetLocalScale(Vector3::one());
    for (int i = 0; i < 7; ++i)
        if (FrontDoor) FrontDoor->SetBlendShapeWeight(i, 0);
    if (TopDoor) TopDoor->SetBlendShapeWeight(0, 0);
}

void LockCarrierGroup::Initialize() {
    InjectColorType(_colorType);
    // Both holds are taken in this lock's name. UnlockSequence passes the same pointer to lift
    // them, so the two must stay paired.
    for (auto* c : _carriers) {
        c->DisableInteraction(this);
        c->DisableTransfer(this);
    }
    auto row = OrderRow(_carriers);
    if (!row.LeftEnd) return;
    auto* left = PivotOf(row.LeftEnd);
    auto* right = PivotOf(row.RightEnd);
    auto* tr = transform();
    // The group sits midway between the end pivots. Center and Door are stretched along x to the
    // distance plus their own offset: ends 4 apart and an offset of 1 give a scale of 5.
    tr->SetPositionAndRotation((left->position() + right->position()) * 0.5f, left->rotation());
    float width = Vector3::Distance(left->position(), right->position());
    if (Center) Center->SetLocalScale({width + CenterScaleOffset, 1, 1});
    if (Door) Door->SetLocalScale({width + DoorScaleOffset, 1, 1});
    if (Left) Left->SetPosition(left->position());
    if (Right) Right->SetPosition(right->position());
    // Moves along the left pivot's forward. This has to come before the half turn below, which
    // would reverse the direction.
    tr->SetPosition(tr->position() + tr->forward() * ForwardOffset);
    // A row facing away is turned round on its own up axis. The limit is 91, so a row at 90
    // degrees, even with a little rounding, is not turned.
    if (AngleFromForward(left) >= 91)
        tr->SetRotation(tr->rotation() * Quaternion::AngleAxis(180, Vector3::up()));
}

// Starts the sequence and returns at once, so several locks can open side by side. With flyKey
// false the lock opens on the same timeline but leaves the key alone.
void LockCarrierGroup::Unlock(KeyBlockGroup* key, bool flyKey) {
    UnlockSequence(key, flyKey).Forget();
}

// Registers the motion with this object, then waits for it. The wait ends in
// OperationCanceledException if SceneLoadToken is cancelled, so each caller has to catch that.
engine::Task<> LockCarrierGroup::Step(engine::MotionHandle motion) {
    Register(motion);
    auto wait = motion.ToTask(SceneLoadToken);
    co_await wait;
}

// Collects timed segments first, then plays them all from one tween. The starts add up to 1.0 for
// the key, 0.1 for its shrink, 0.1 for the symbol, 7 x 0.04 for the front door, 0.45 for the top
// door and 0.25 for the frame: 2.18 seconds. UnlockSeconds must be at least that for the last
// segment to finish.
engine::Task<> LockCarrierGroup::UnlockSequence(KeyBlockGroup* key, bool flyKey) {
    // One timeline for the whole sequence, so it lasts exactly UnlockSeconds whatever the frame rate.
    struct Segment {
        float start, duration;
        std::function<void(float)> apply;
    };
    std::vector<Segment> segments;
    auto* model = key && flyKey ? key->Model : nullptr;
    float at = 0;
    if (model && UnlockPoint) {
        // Start and target are read once here, so the flight runs between fixed poses and reaches
        // the point where UnlockPoint stood when the sequence began.
        auto p0 = model->position();
        auto q0 = model->rotation();
        auto s0 = model->localScale();
        auto p1 = UnlockPoint->position();
        auto q1 = UnlockPoint->rotation();
        Vector3 s1{1.83f, 1.83f, 1.83f};
        TransformHandle h(model);
        // 1. the key flies up and over to the lock
        segments.push_back({0, 0.7f, [=](float t) {
                                auto* m = h.Get();
                                if (!m) return;
                                constexpr float Pi = 3.1415927f;
                                auto p = p0 + (p1 - p0) * t;
                                // The lift is 0 at both ends, because sin(0) and sin(Pi) are 0, so
                                // the key still lands on p1. Halfway it is 5 x 3.14 x 0.5, about
                                // 7.9 units.
                                p.y += 5 * Pi * t * std::sin(Pi * t);
                                m->SetPosition(p);
                                // A quaternion and its negative are the same rotation. Flipping
                                // the target when the dot is negative makes the key take the
                                // shorter way round.
                                float sign = Quaternion::Dot(q0, q1) < 0 ? -1.0f : 1.0f;
                                Quaternion q{q0.x + (sign * q1.x - q0.x) * t, q0.y + (sign * q1.y - q0.y) * t,
                                             q0.z + (sign * q1.z - q0.z) * t,
                                             q0.w + (sign * q1.w - q0.w) * t};
                                // Mixing component by component gives a quaternion shorter than 1,
                                // so it has to be normalized before use.
                                m->SetRotation(q.Normalized());
                                m->SetLocalScale(s0 + (s1 - s0) * t);
                            }});
        // 2. it turns in the lock while the sequence waits
        auto turned = q1 * Quaternion::AngleAxis(90, Vector3::up());
        // Starts 0.1 seconds after the landing and ends at 1.0, just as the wait runs out. OutBack
        // overshoots the quarter turn a little and settles back.
        segments.push_back({0.8f, 0.2f, [=](float t) {
                                if (auto* m = h.Get())
                                    m->SetRotation(Quaternion::Slerp(
                                        q1, turned, engine::Evaluate(engine::Ease::OutBack, t)));
                            }});
    }
    // Locks that get no flying key wait this second too, so all locks of a colour open in step.
    at = 0.7f + 0.3f;  // 3. the wait
    // 4. the key shrinks away, 5. then the lock's symbol
    if (auto* keyModel = key && flyKey ? key->Model : nullptr) {
        // from the scale it has when the shrink begins (the landing scale after the flight),
        // not the one it had before flying, or it would snap at the start
        auto from = std::make_shared<std::optional<Vector3>>();
        TransformHandle h(keyModel);
        segments.push_back({at, 0.1f, [=](float t) {
                                auto* m = h.Get();
                                if (!m) return;
                                // The flight segment has already run in this same frame and set
                                // its landing scale, so that is the value read here. Without a
                                // flight it is the key's present scale.
                                if (!*from) *from = m->localScale();
                                m->SetLocalScale(Vector3::Lerp(**from, Util::Vector3H::AlmostZero, t));
                            }});
    }
    at += 0.1f;
    segments.push_back({at, 0.1f, [h = TransformHandle(Lock)](float t) {
                            if (auto* m = h.Get())
                                m->SetLocalScale(
                                    Vector3::Lerp(Vector3::one(), Util::Vector3H::AlmostZero, t));
                        }});
    at += 0.1f;
    // 6. the front door's segments open one after another, 7. then the top door
    engine::Handle<engine::SkinnedMeshRenderer> front(FrontDoor), top(TopDoor);
    // Shape 6 opens from 1.20 to 1.24 and shape 0 last, from 1.44 to 1.48. OnLevelAnimationEnd
    // closes them the other way, from 0 up to 6.
    for (int i = 6; i >= 0; --i, at += 0.04f)
        segments.push_back({at, 0.04f, [front, i](float t) {
                                if (auto* r = front.Get()) r->SetBlendShapeWeight(i, 100 * t);
                            }});
    segments.push_back({at, 0.45f, [top](float t) {
                            if (auto* r = top.Get()) r->SetBlendShapeWeight(0, 100 * t);
                        }});
    at += 0.45f;
    // 8. the frame sinks
    segments.push_back({at, 0.25f, [h = TransformHandle(transform())](float t) {
                            // Only y sinks. The x and z scales are read back each frame and kept.
                            if (auto* m = h.Get())
                                m->SetLocalScale({m->localScale().x, 1 - t, m->localScale().z});
                        }});
    Log::Info("[LockCarrierGroup] Lock {} opening over {} carriers", _colorType.ToString(), _carriers.size());
    // The tween runs from 0 to UnlockSeconds in UnlockSeconds, so its value is the elapsed time in
    // seconds.
    auto motion = Tween::Create(0.0f, UnlockSeconds, UnlockSeconds).Bind([segments](float elapsed) {
        // A segment that has ended is still applied with t = 1 each frame. This makes a long frame
        // land every segment on its end value, but it also makes the order matter: the key's turn
        // and shrink must stand after the flight, which would otherwise overwrite them.
        for (const auto& s : segments) {
            if (elapsed < s.start) continue;
            s.apply(std::clamp((elapsed - s.start) / s.duration, 0.0f, 1.0f));
        }
    });
    try {
        co_await Step(motion);
    } catch (const engine::OperationCanceledException&) {
        // A cancelled sequence leaves before step 9: nothing is switched off and the carriers stay
        // held.
        co_return;
    }
    // 9.
    if (gameObject()) gameObject()->SetActive(false);
    // Only the lock that flew the key hides it; the other locks of the colour leave it alone.
    if (key && flyKey && key->gameObject()) key->gameObject()->SetActive(false);
    // The carriers are freed only now, so nothing under the lock can be tapped or take part in a
    // transfer while the doors are still moving.
    for (auto* c : _carriers) {
        c->EnableInteraction(this);
        c->EnableTransfer(this);
    }
    Log::Info("[LockCarrierGroup] Lock {} open", _colorType.ToString());
}

// Hides the lock and sets its doors fully open, which is the state OnLevelAnimationEnd closes it
// from.
void LockCarrierGroup::OnLevelAnimationStart() {
    if (Lock) Lock->SetLocalScale({});
    for (int i = 0; i < 7; ++i)
        if (FrontDoor) FrontDoor->SetBlendShapeWeight(i, 100);
    if (TopDoor) TopDoor->SetBlendShapeWeight(0, 100);
    transform()->SetLocalScale({});
}

void LockCarrierGroup::OnLevelAnimationEnd() {
    // The lock is passed as a parameter, not captured. A parameter is kept in the coroutine's
    // frame, while captures live in the lambda object, which is gone after this statement although
    // the coroutine is still waiting.
    [](LockCarrierGroup* self) -> engine::Task<> {
        try {
            self->transform()->SetLocalScale({1, 0, 1});
            // Each step is awaited before the next: the frame rises, the top door closes, the
            // front shapes close one by one, and the symbol pops in last. Together they take at
            // least 0.25 + 0.45 + 0.28 + 0.1 = 1.08 seconds.
            co_await self->Step(
                Tween::Create(0.0f, 1.0f, 0.25f).Bind([h = TransformHandle(self->transform())](float y) {
                    if (auto* t = h.Get()) t->SetLocalScale({1, y, 1});
                }));
            co_await self->Step(
                Extensions::BindToBlendShape(Tween::Create(100.0f, 0.0f, 0.45f), self->TopDoor, 0));
            for (int i = 0; i < 7; ++i)
                co_await self->Step(
                    Extensions::BindToBlendShape(Tween::Create(100.0f, 0.0f, 0.04f), self->FrontDoor, i));
            co_await self->Step(Tween::Create(Util::Vector3H::AlmostZero, Vector3::one(), 0.1f)
                                    .Bind(SetLocalScale(self->Lock)));
        } catch (const engine::OperationCanceledException&) {
        }
    }(this)
                                      .Forget();
}

void LockCarrierGroupSystem::Inject(engine::IObjectResolver& resolver) {
    _levelRow = resolver.TryResolve<LevelSheetLevel>();
    _features = resolver.TryResolve<Features>();
    _prefabModule = resolver.TryResolve<PrefabModule>();
    _level = resolver.TryResolve<Level>();
}

// An unknown colour gives a reference to one shared empty list, so callers can loop without a test
// and the reference stays valid.
const std::vector<LockCarrierGroup*>& LockCarrierGroupSystem::LocksOf(ColorType color) const {
    static const std::vector<LockCarrierGroup*> none;
    auto it = _groupsByColor.find(color);
    return it == _groupsByColor.end() ? none : it->second;
}

void LockCarrierGroupSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<LevelBuildCompleteMessage>(bag, [this](const LevelBuildCompleteMessage&) { CreateLocks(); });
    Subscribe<KeyBlockCollectMessage>(bag, [this](const KeyBlockCollectMessage& m) {
        if (!m.Key) return;
        // There is one key to fly, so only the first lock made for the colour gets it. With two
        // locks the calls are Unlock(key, true) and Unlock(key, false), and both start now.
        bool first = true;
        for (auto* lock : LocksOf(m.Key->Color)) {
            lock->Unlock(m.Key, first);
            first = false;
        }
    });
    Subscribe<LevelAnimationEnterStartMessage>(bag, [this](const LevelAnimationEnterStartMessage&) {
        for (auto& [c, locks] : _groupsByColor)
            for (auto* l : locks) l->OnLevelAnimationStart();
    });
    Subscribe<LevelAnimationCarrierCompleteMessage>(bag, [this](const LevelAnimationCarrierCompleteMessage&) {
        for (auto& [c, locks] : _groupsByColor)
            for (auto* l : locks) l->OnLevelAnimationEnd();
    });
}

void LockCarrierGroupSystem::CreateLocks() {
    ForEachGroupLine(
        World(), _levelRow.get(), FeatureType::Lock, "LockCarrierGroupSystem", true,
        [&](const CarrierFeatureArgs& args) -> LockCarrierGroup* {
            auto* lock = RentFeature<LockCarrierGroup>(_features, _prefabModule, FeatureType::Lock);
            if (!lock) return nullptr;
            auto color = _level ? _level->GetColor(args.FeatureData) : ColorType(args.FeatureData);
            lock->SetColorType(color);
            // Several lines may map to one colour, so the locks are kept in a list, in the order
            // they were made.
            _groupsByColor[color].push_back(lock);
            return lock;
        },
        [](LockCarrierGroup* lock, Carrier* c) { lock->AddCarrier(c); },
        [](LockCarrierGroup* lock) { lock->Initialize(); });
}

// ---- carpet ----------------------------------------------------------------------------------

void CarpetCarrierGroupControl::OnReturn() {
    CarpetCarrierGroup::OnReturn();
    _carriers.clear();
    // The direction belongs to the old row. Left set, it would send the next carpet away along it.
    _modelMoveDirection.reset();
}

void CarpetCarrierGroupControl::Initialize() {
    for (auto* c : _carriers) {
        c->DisableInteraction(this);
        c->DisableTransfer(this);
    }
    // RevealNext takes carriers from the back, so this order decides the uncovering: the highest x
    // + z goes first.
    _carriers = OrderRow(_carriers).Ordered;
    PlaceModel(0);
}

// Frees one carrier per call and draws the carpet in over the rest. Once the carpet is empty,
// further calls do nothing.
void CarpetCarrierGroupControl::RevealNext() {
    if (_carriers.empty()) return;
    auto* freed = _carriers.back();
    _carriers.pop_back();
    freed->EnableInteraction(this);
    freed->EnableTransfer(this);
    Log::Info("[CarpetCarrierGroup] Carrier {} uncovered, {} still under the carpet", freed->Entity(),
              _carriers.size());
    PlaceModel(0.3f);
}

// Fits the carpet to the carriers still covered, or folds it away when none are left. A d of 0
// sets everything at once; a larger d animates from wherever the parts are now.
void CarpetCarrierGroupControl::PlaceModel(float d) {
    auto* tr = transform();
    auto move = [&](engine::Transform* t, Vector3 to) {
        if (!t) return;
        if (d <= 0) {
            t->SetPosition(to);
        } else {
            Register(Tween::Create(t->position(), to, d).Bind(SetPosition(t)));
        }
    };
    auto scale = [&](engine::Transform* t, Vector3 to, std::function<void()> done = {}) {
        if (!t) return;
        if (d <= 0) {
            t->SetLocalScale(to);
            if (done) done();
        } else {
            auto b = Tween::Create(t->localScale(), to, d);
            if (done) b.WithOnComplete(std::move(done));
            Register(b.Bind(SetLocalScale(t)));
        }
    };
    if (!_carriers.empty()) {
        auto row = OrderRow(_carriers);
        auto* left = PivotOf(row.LeftEnd);
        auto* right = PivotOf(row.RightEnd);
        // Worked out once, while the whole row is there, because no carriers are left to measure
        // when it is needed. It is a unit vector from the back to the front of the row, and zero
        // for a row of one.
        if (!_modelMoveDirection)
            _modelMoveDirection = DirectionOrZero(PivotOf(_carriers.back())->position(),
                                                  PivotOf(_carriers.front())->position());
        move(tr, (left->position() + right->position()) * 0.5f);
        tr->SetRotation(left->rotation());
        scale(Model, {Vector3::Distance(left->position(), right->position()) + WidthOffset, 1, 1});
        move(Left, left->position());
        move(Right, right->position());
        if (Left) Left->SetRotation(left->rotation()), Left->SetLocalScale(Vector3::one());
        if (Right) Right->SetRotation(right->rotation()), Right->SetLocalScale(Vector3::one());
        return;
    }
    // The last fold slides one unit along the stored direction. With Left at x = 0 and a row that
    // ran to x = 4, the direction is (-1, 0, 0) and everything narrows towards x = -1.
    auto target = (Left ? Left->position() : tr->position()) + _modelMoveDirection.value_or(Vector3{});
    move(tr, target);
    move(Left, target);
    move(Right, target);
    scale(Model, {0, 1, 1});
    scale(Left, {0, 1, 1});
    // The object is switched off from the end of this shrink, so that the fold is seen first. The
    // other parts take the same time d.
    scale(Right, {0, 1, 1}, [h = engine::Handle<engine::GameObject>(gameObject())] {
        if (auto* go = h.Get()) go->SetActive(false);
    });
}

void CarpetCarrierGroupControl::OnLevelAnimationStart() {
    transform()->SetLocalScale({});
}

void CarpetCarrierGroupControl::OnLevelAnimationEnd() {
    auto h = TransformHandle(transform());
    // Starts as a thin line of no width. It is set by hand because the second tween waits 0.25
    // seconds before it runs.
    transform()->SetLocalScale({0, 1, 0.1f});
    // This tween writes only x and the next only z, each reading the other axes back, so neither
    // undoes the other: the carpet widens first, then unrolls.
    Register(Tween::Create(0.0f, 1.0f, 0.25f).Bind([h](float x) {
        if (auto* t = h.Get()) t->SetLocalScale({x, t->localScale().y, t->localScale().z});
    }));
    Register(Tween::Create(0.1f, 1.0f, 0.25f).WithDelay(0.25f).Bind([h](float z) {
        if (auto* t = h.Get()) t->SetLocalScale({t->localScale().x, t->localScale().y, z});
    }));
}

void CarpetCarrierGroupV2::Inject(engine::IObjectResolver& resolver) {
    CarpetCarrierGroup::Inject(resolver);
    _prefabModule = resolver.TryResolve<PrefabModule>();
}

void CarpetCarrierGroupV2::OnReturn() {
    CarpetCarrierGroup::OnReturn();
    _carriers.clear();
    _dividers.clear();
}

void CarpetCarrierGroupV2::Initialize() {
    for (auto* c : _carriers) {
        c->DisableInteraction(this);
        c->DisableTransfer(this);
    }
    _carriers = OrderRow(_carriers).Ordered;
    BuildModel();
}

// The vector holds the tiling in x and y and the offset in z and w, so the pattern repeats once
// per carrier. The count is a float so that UpdateModel can glide between whole numbers.
void CarpetCarrierGroupV2::SetTiling(float count) {
    if (!Carpet) return;
    static const int id = engine::Shader::PropertyToID("_BaseMap_ST");
    // The property block is shared with other groups, so it is cleared first or their values would
    // be sent along.
    Extensions::PropertyBlock.Clear();
    Extensions::PropertyBlock.SetVector(id, {count, 1, 0, 0});
    Carpet->SetPropertyBlock(Extensions::PropertyBlock);
}

void CarpetCarrierGroupV2::BuildModel() {
    if (_carriers.empty()) return;
    auto* tr = transform();
    auto* first = PivotOf(_carriers.front());
    auto* last = PivotOf(_carriers.back());
    float angle = AngleFromForward(first);
    // The offset is chosen by the row's facing but always measured along the first pivot's
    // forward. UpdateModel must choose in the same way, or the carpet would jump at the first
    // reveal.
    float offset = angle < 90 ? ForwardOffset : BackOffset;
    tr->SetPosition((first->position() + last->position()) * 0.5f + first->forward() * offset);
    float width = Vector3::Distance(first->position(), last->position()) + WidthOffset;
    if (Model) Model->SetLocalScale({width, 1, 1});
    tr->SetRotation(first->rotation());
    // A row that faces backwards turns the carpet round, so its roll stays on the same side.
    if (angle >= 90) tr->SetRotation(Quaternion::AngleAxis(180, tr->up()) * tr->rotation());
    _previousCarrierCount = static_cast<float>(_carriers.size());
    SetTiling(_previousCarrierCount);
    int n = static_cast<int>(_carriers.size());
    if (n >= 2 && DividerPrefab && _prefabModule) {
        // Dividers stand at the inner borders of n equal parts. For n = 3 and width 6 the step is
        // 2 and they sit at -1 and +1 from the middle. The sign mirrors them for a row facing
        // straight back, so the list still runs from the front carrier to the back one, as
        // UpdateModel expects.
        float s = angle < 90 ? 1.0f : -1.0f;
        float step = width / static_cast<float>(n);
        for (int i = 0; i <= n - 2; ++i) {
            Vector3 at = tr->position() + first->right() * (s * (step * static_cast<float>(i + 1) - width / 2));
            auto* divider = _prefabModule->Rent(DividerPrefab, at, first->rotation());
            if (!divider) continue;
            // UpdateModel shrinks this child to nothing before the divider returns to the pool, so
            // a rented one may need its size back.
            if (divider->transform()->childCount() > 0) divider->transform()->GetChild(0)->SetLocalScale(Vector3::one());
            _dividers.push_back(divider);
        }
    }
    if (Right) Right->SetPosition(last->position() + last->forward() * offset);
    if (Left) {
        // The last reveal hangs Left under Model. It is brought back under the group here, before
        // its place and scale are set.
        Left->SetParent(tr, true);
        Left->SetPosition(first->position() + first->forward() * offset);
        Left->SetLocalScale(Vector3::one());
    }
    // The Roll also shrinks away after the last reveal.
    if (Roll) Roll->SetLocalScale(Vector3::one());
}

void CarpetCarrierGroupV2::RevealNext() {
    if (_carriers.empty()) return;
    auto* freed = _carriers.back();
    _carriers.pop_back();
    freed->EnableInteraction(this);
    freed->EnableTransfer(this);
    Log::Info("[CarpetCarrierGroupV2] Carrier {} uncovered, {} still under the carpet", freed->Entity(),
              _carriers.size());
    // UpdateModel needs a carrier to measure from, so the last one freed stands in for both ends
    // and the carpet closes over its place.
    if (_carriers.empty())
        UpdateModel(freed, freed);
    else
        UpdateModel(_carriers.front(), _carriers.back());
}

void CarpetCarrierGroupV2::UpdateModel(Carrier* firstCarrier, Carrier* lastCarrier) {
    const float d = UpdateSeconds;
    auto* tr = transform();
    auto* first = PivotOf(firstCarrier);
    auto* last = PivotOf(lastCarrier);
    bool remain = !_carriers.empty();
    float angle = AngleFromForward(first);
    float offset = angle < 90 ? ForwardOffset : BackOffset;
    Register(Tween::Create(tr->position(), (first->position() + last->position()) * 0.5f + first->forward() * offset, d)
                 .Bind(SetPosition(tr)));
    // One carrier left has distance 0 and still gets WidthOffset as its width. Only an empty
    // carpet narrows to 0.
    float width = remain ? Vector3::Distance(first->position(), last->position()) + WidthOffset : 0;
    if (Model) Register(Tween::Create(Model->localScale(), Vector3{width, 1, 1}, d).Bind(SetLocalScale(Model)));
    float count = static_cast<float>(_carriers.size());
    engine::Handle<CarpetCarrierGroupV2> self(this);
    // Glides the tiling along with the width, so the pattern is not squeezed: from 4 carriers to 3
    // it runs from 4 to 3 in the same time d.
    Register(Tween::Create(_previousCarrierCount, count, d).Bind([self](float c) {
        if (auto* g = self.Get()) g->SetTiling(c);
    }));
    _previousCarrierCount = count;
    // n carriers need n - 1 dividers. Going from 4 carriers to 3 keeps 2 of the 3 dividers and
    // drops the one at the back, beside the carrier just freed.
    size_t keep = remain ? _carriers.size() - 1 : 0;
    while (_dividers.size() > keep) {
        auto* divider = _dividers.back();
        _dividers.pop_back();
        auto* shape = divider->transform()->childCount() > 0 ? divider->transform()->GetChild(0) : nullptr;
        // Keeps the pool alive and holds the divider by handle, so the return does not depend on
        // this group still being there when the shrink ends.
        auto back = [pools = _prefabModule, h = engine::Handle<engine::GameObject>(divider)] {
            if (auto* go = h.Get(); go && pools) pools->Return(go);
        };
        // With no child to shrink there is no animation to wait for, so the divider goes back at
        // once.
        if (!shape) {
            back();
            continue;
        }
        Register(Tween::Create(Vector3::one(), Vector3{}, ShrinkSeconds)
                     .WithEase(engine::Ease::InBack)
                     .WithOnComplete(back)
                     .Bind(SetLocalScale(shape)));
    }
    if (Right) Register(Tween::Create(Right->position(), last->position() + last->forward() * offset, d).Bind(SetPosition(Right)));
    if (Left) {
        if (remain)
            Register(Tween::Create(Left->position(), first->position() + first->forward() * offset, d).Bind(SetPosition(Left)));
        else if (Model)
            Left->SetParent(Model, true);  // it goes with the carpet's last narrowing
    }
    if (Roll) {
        // Each reveal turns the Roll once round. 360 degrees looks the same as 0, so the next turn
        // starts without a jump.
        Register(Tween::Create(0.0f, 360.0f, d).Bind([h = TransformHandle(Roll)](float z) {
            if (auto* t = h.Get()) t->SetLocalRotation(Quaternion::Euler(0, 0, z));
        }));
        // Waits for the narrowing and the turn to finish before the Roll vanishes.
        if (!remain)
            Register(Tween::Create(Vector3::one(), Vector3{}, ShrinkSeconds)
                         .WithEase(engine::Ease::InBack)
                         .WithDelay(d)
                         .Bind(SetLocalScale(Roll)));
    }
}

void CarpetCarrierGroupSystem::Inject(engine::IObjectResolver& resolver) {
    _levelRow = resolver.TryResolve<LevelSheetLevel>();
    _features = resolver.TryResolve<Features>();
    _prefabModule = resolver.TryResolve<PrefabModule>();
}

void CarpetCarrierGroupSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<LevelBuildCompleteMessage>(bag, [this](const LevelBuildCompleteMessage&) {
        ForEachGroupLine(
            World(), _levelRow.get(), FeatureType::Carpet, "CarpetCarrierGroupSystem", false,
            [&](const CarrierFeatureArgs&) -> CarpetCarrierGroup* {
                auto* carpet = RentFeature<CarpetCarrierGroup>(_features, _prefabModule, FeatureType::Carpet);
                if (carpet) _groups.push_back(carpet);
                return carpet;
            },
            [](CarpetCarrierGroup* g, Carrier* c) { g->AddCarrier(c); },
            [](CarpetCarrierGroup* g) { g->Initialize(); });
    });
    Subscribe<CarrierCompleteMessage>(bag, [this](const CarrierCompleteMessage&) {
        // It does not matter which carrier was completed: each carpet uncovers one carrier for it.
        for (auto* g : _groups) g->RevealNext();
    });
    Subscribe<LevelAnimationEnterStartMessage>(bag, [this](const LevelAnimationEnterStartMessage&) {
        for (auto* g : _groups) g->OnLevelAnimationStart();
    });
    Subscribe<LevelAnimationCarrierCompleteMessage>(bag, [this](const LevelAnimationCarrierCompleteMessage&) {
        for (auto* g : _groups) g->OnLevelAnimationEnd();
    });
}

// ---- connected -------------------------------------------------------------------------------

void ConnectedCarrierGroup::OnReturn() {
    GameBehaviourBase::OnReturn();
    _carriers.clear();
}

void ConnectedCarrierGroup::Initialize() {
    auto* tr = transform();
    // Complete leaves the y scale at 0 and OnReturn does not restore it, so a reused group gets
    // its size back here.
    tr->SetLocalScale(Vector3::one());
    // Only interaction is held; unlike the lock and the carpet, this group leaves transfers alone.
    for (auto* c : _carriers) c->DisableInteraction(this);
    auto row = OrderRow(_carriers);
    _carriers = row.Ordered;
    if (!row.LeftEnd) return;
    auto* left = PivotOf(row.LeftEnd);
    auto* right = PivotOf(row.RightEnd);
    tr->SetPositionAndRotation((left->position() + right->position()) * 0.5f, left->rotation());
    if (Model)
        Model->SetLocalScale({Vector3::Distance(left->position(), right->position()) + WidthOffset, 1, 1});
    if (Left) Left->SetPositionAndRotation(left->position(), left->rotation());
    if (Right) Right->SetPositionAndRotation(right->position(), right->rotation());
    if (TileModel) {
        static const int id = engine::Shader::PropertyToID("_BaseMap_ST");
        Extensions::PropertyBlock.Clear();
        // The repeat runs along the second axis, one more than the number of carriers: 3 carriers
        // give 4.
        Extensions::PropertyBlock.SetVector(id, {1, static_cast<float>(_carriers.size() + 1), 0, 0});
        TileModel->SetPropertyBlock(Extensions::PropertyBlock, 0);
    }
}

// The carriers can be tapped at once, while the tape is still folding away over 0.25 seconds. The
// object is switched off only when the fold ends.
void ConnectedCarrierGroup::Complete() {
    auto h = TransformHandle(transform());
    Register(Tween::Create(1.0f, 0.0f, 0.25f)
                 .WithOnComplete([go = engine::Handle<engine::GameObject>(gameObject())] {
                     if (auto* g = go.Get()) g->SetActive(false);
                 })
                 .Bind([h](float y) {
                     if (auto* t = h.Get()) t->SetLocalScale({t->localScale().x, y, t->localScale().z});
                 }));
    for (auto* c : _carriers) c->EnableInteraction(this);
    Log::Info("[ConnectedCarrierGroup] Tape off: {} carriers can be tapped", _carriers.size());
}

void ConnectedCarrierGroup::OnLevelAnimationStart() {
    transform()->SetLocalScale({});
}

void ConnectedCarrierGroup::OnLevelAnimationEnd() {
    transform()->SetLocalScale({1, 0, 1});
    Register(Tween::Create(0.0f, 1.0f, 0.25f).Bind([h = TransformHandle(transform())](float y) {
        if (auto* t = h.Get()) t->SetLocalScale({1, y, 1});
    }));
}

void ConnectedCarrierGroupSystem::Inject(engine::IObjectResolver& resolver) {
    _levelRow = resolver.TryResolve<LevelSheetLevel>();
    _features = resolver.TryResolve<Features>();
    _prefabModule = resolver.TryResolve<PrefabModule>();
}

void ConnectedCarrierGroupSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<LevelBuildCompleteMessage>(bag, [this](const LevelBuildCompleteMessage&) {
        ForEachGroupLine(
            World(), _levelRow.get(), FeatureType::Connected, "ConnectedCarrierGroupSystem", false,
            [&](const CarrierFeatureArgs&) {
                return RentFeature<ConnectedCarrierGroup>(_features, _prefabModule, FeatureType::Connected);
            },
            [&](ConnectedCarrierGroup* g, Carrier* c) {
                g->AddCarrier(c);
                // The completion message names a carrier, so each member points to its group.
                _groupByCarrier[c] = g;
            },
            [](ConnectedCarrierGroup* g) { g->Initialize(); });
    });
    Subscribe<CarrierCompleteMessage>(bag, [this](const CarrierCompleteMessage& m) {
        if (auto it = _groupByCarrier.find(m.carrier); it != _groupByCarrier.end()) it->second->Complete();
    });
    // Walks carriers, not groups, so a group of three gets fn three times and fn has to bear
    // repeats. The subscriptions below copy this lambda, because the local is gone when their
    // messages arrive.
    auto eachMember = [this](auto fn) {
        for (auto& [carrier, group] : _groupByCarrier) fn(group);
    };
    Subscribe<LevelAnimationEnterStartMessage>(bag, [eachMember](const LevelAnimationEnterStartMessage&) {
        eachMember([](ConnectedCarrierGroup* g) { g->OnLevelAnimationStart(); });
    });
    Subscribe<LevelAnimationCarrierCompleteMessage>(
        bag, [eachMember](const LevelAnimationCarrierCompleteMessage&) {
            eachMember([](ConnectedCarrierGroup* g) { g->OnLevelAnimationEnd(); });
        });
}

}  // namespace tidewind
