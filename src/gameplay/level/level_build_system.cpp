/*
 * Builds the playing board from the level's sheet row and fits the scenery to it. LevelBuildSystem
 * lays the path, sizes the block grid from the path's length, places the carriers and turns the
 * whole board, spreading the steps over several frames. It then publishes
 * LevelBuildCompleteMessage and, a frame later, CameraUpdateBoundsMessage. LevelEnvironmentSystem
 * answers the first by moving the floor under the board; camera updates make it place the shine
 * and apply the green-level look. The steps depend on each other's results, so their order must
 * hold.
 */
#include "gameplay/level/level_build_system.h"

#include <algorithm>
#include <limits>

#include "core/prefs/prefs.h"
#include "core/vocabulary/enum_names.h"
#include "data/remote/remote_config_module.h"
#include "data/sheets/level_sheets.h"
#include "data/sheets/path_cells.h"
#include "engine/async/loop_awaiters.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/render/screen.h"
#include "engine/scene/scene_manager.h"
#include "engine/spline/spline.h"
#include "gameplay/camera/camera_rules.h"
#include "gameplay/camera/screen_turn.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/grid/grid.h"
#include "gameplay/level/level_build_rules.h"
#include "gameplay/level/level_messages.h"
#include "services/pools/prefab_module.h"

namespace tidewind {

using engine::Log;

// A dependency that is not found leaves its member empty, so later steps test for it or rely on a
// check made in Build.
void LevelBuildSystem::Inject(engine::IObjectResolver& resolver) {
    _prefabModule = resolver.TryResolve<PrefabModule>();
    _level = resolver.TryResolve<LevelSheetLevel>();
    _conveyor = resolver.TryResolve<Conveyor>().get();
    _conveyorConfig = resolver.TryResolve<ConveyorConfig>();
    _carrierConfig = resolver.TryResolve<CarrierConfig>();
    _carriers = resolver.TryResolve<Carriers>();
    _cameraConfig = resolver.TryResolve<CameraConfig>();
    _remoteConfigModule = resolver.TryResolve<RemoteConfigModule>();
}

void LevelBuildSystem::OnAwake() {
    SystemBase::OnAwake();
    // The remote values must be in place before Build starts, because SetCarrierBlockArgs reads
    // _loseConfig. Without the module both configs keep their defaults.
    if (_remoteConfigModule) {
        _blockPhysicsConfig = _remoteConfigModule->GetDataClassNew<BlockPhysicsConfig>();
        _loseConfig = _remoteConfigModule->GetDataClassNew<LoseConfig>();
    }
    Build().Forget();
}

engine::Task<> LevelBuildSystem::Build() {
    auto* root = engine::GameObject::Create("Level");
    _parent = root->transform();
    auto* conveyor = _conveyor.Get();
    // The conveyor and the carriers share this root, so turning the root turns the board as one
    // piece.
    if (conveyor) conveyor->transform()->SetParent(root->transform(), true);
    auto* spline = conveyor ? conveyor->GetSpline() : nullptr;
    // If any of the three is missing, the build stops here with an error and neither completion
    // message is published.
    if (!_level || !_level->Spline || !spline) {
        Log::Error("[LevelBuildSystem] The level is not built: {0}", !_level ? "no level row"
                                                                     : !_level->Spline
                                                                         ? "no spline row"
                                                                         : "no conveyor spline");
        co_return;
    }
    // Points into the row that _level keeps alive. The helpers use it without a check, so it must
    // be set before any of them is called.
    _splineRef = &*_level->Spline;
    const auto& cells = _splineRef->Data.Cells;
    LayPathPoints(cells);
    // Must precede Subdivide, which asks the spline whether it is closed to decide on a midpoint
    // between the last and first points.
    if (_splineRef->Closed) spline->SetClosed(true);
    // Each pass roughly doubles the points: 8 on a closed path become 16, then 32; on an open path
    // they become 15, then 29.
    for (int i = 0; i < _splineRef->Subdivide; ++i) Subdivide();

    auto token = SceneLoadToken;
    co_await engine::NextFrame(token);
    // Comes after the last change to the points and before SetCarrierBlockArgs, which measures the
    // spline's length.
    spline->Rebuild();
    co_await engine::NextFrame(token);
    SetCarrierBlockArgs();
    co_await engine::NextFrame(token);
    CreateCarriers(cells);
    // The turn must follow CreateCarriers, which places carriers at unturned world positions. On a
    // root already turned they would miss their places along the path.
    ApplyCameraRotation();
    co_await engine::DelayFrame(2, engine::PlayerLoopTiming::Update, token);
    const auto& n = conveyor->Numbers;
    // A board without blocks would count as cleared at once: that level is not played at all.
    if (int blocks = PlannedBlockCount(); blocks == 0) {
        Log::Error(
            "[LevelBuildSystem] The level is not built: it would have no blocks (grid {0}x{1}x{2}, {3} "
            "carriers)",
            n.Size.X, n.Size.Y, n.Size.Z, World().GetPool<CarrierView>().Count());
        // Leaving here skips both messages, so the floor is not moved under the board either.
        co_return;
    }
    // every coloured cell of the carrier row is one group of blocks
    int colorGroups = 0;
    std::vector<CarrierColorArgs> groups;
    if (_level->Carriers)
        for (const auto& [type, column] : _level->Carriers->Colors)
            if (_level->Carriers->TryGetCarrier(type, groups)) colorGroups += static_cast<int>(groups.size());
    Log::Info(
        "[LevelBuildSystem] LevelBuildCompleteMessage: {0} carriers, grid {1}x{2}x{3}, {4} colour groups",
        World().GetPool<CarrierView>().Count(), n.Size.X, n.Size.Y, n.Size.Z, colorGroups);
    Publish(LevelBuildCompleteMessage{});
    co_await engine::NextFrame(token);
    Log::Info("[LevelBuildSystem] CameraUpdateBoundsMessage");
    Publish(CameraUpdateBoundsMessage{});
}

// Counts from the carriers that really stand in the world, not from the path cells that asked for
// them. With a GroupBlockCount of 36 and two carriers of 3 and 2 colour groups, the result is 180.
// A missing conveyor, level or carrier row, or a group size of zero or less, gives 0, which Build
// treats as unplayable.
int LevelBuildSystem::PlannedBlockCount() {
    auto* conveyor = _conveyor.Get();
    if (!conveyor || !_level || !_level->Carriers) return 0;
    int group = conveyor->Numbers.GroupBlockCount;
    if (group <= 0) return 0;
    std::vector<CarrierColorArgs> entries;
    int count = 0;
    auto& views = World().GetPool<CarrierView>();
    for (int i = 0; i < views.Count(); ++i) {
        auto* carrier = views.Get(views.EntityAt(i)).Behaviour;
        entries.clear();
        if (carrier && _level->Carriers->TryGetCarrier(carrier->Type, entries))
            count += group * static_cast<int>(entries.size());
    }
    return count;
}

// Needs a conveyor with a spline and a set _splineRef, all of which Build has checked.
void LevelBuildSystem::LayPathPoints(const std::vector<SplineSheetCell>& cells) {
    auto* spline = _conveyor->GetSpline();
    float height = spline->transform()->position().y;
    float spacing = _splineRef->Spacing;
    for (const auto& cell : cells) {
        auto parsed = ParsePathCell(cell.Data);
        if (parsed.kind != PathCell::Kind::Points) continue;
        // One cell may hold several points, as where a path crosses itself.
        for (const auto& point : parsed.Points) {
            // With spacing 2 and the spline at y 1, a point of height 0.5 in cell (3, 5) lands at
            // (6, 1.5, 10).
            engine::Vector3 p{spacing * static_cast<float>(cell.X), height + point.Height,
                              spacing * static_cast<float>(cell.Y)};
            // The point's own 1-based number decides its index, so the order of the cells does not
            // matter.
            spline->SetPoint(point.Number - 1, engine::SplinePoint{p}, engine::SplineSpace::World);
        }
    }
}

void LevelBuildSystem::Subdivide() {
    auto* spline = _conveyor->GetSpline();
    std::vector<engine::Vector3> positions;
    // Only positions survive a pass; anything else stored in a SplinePoint returns to its default.
    for (const auto& p : spline->GetPoints(engine::SplineSpace::World)) positions.push_back(p.position);
    std::vector<engine::SplinePoint> points;
    for (const auto& p : SubdividePath(positions, spline->IsClosed())) points.push_back({p});
    spline->SetPoints(std::move(points), engine::SplineSpace::World);
}

void LevelBuildSystem::SetCarrierBlockArgs() {
    auto* conveyor = _conveyor.Get();
    if (!conveyor) return;
    int rowSlots = _level ? _level->SlotCount : 1;
    if (rowSlots < 1) {
        // no colour group on the conveyor would leave a board that can never move
        Log::Warning("[LevelBuildSystem] Level {0} has SlotCount {1}; 1 is used", _level ? _level->Id : 0,
                     rowSlots);
        rowSlots = 1;
    }
    // FailOnFull adds one slot, so a row of 5 is built with 6. More slots leave each a shorter
    // share of the path, which can lead ChooseBlockGrid to a smaller grid.
    int slotCount = rowSlots + (_loseConfig.FailOnFull ? 1 : 0);
    const auto* size = conveyor->SizeArgs();
    BlockSize grid;
    // Without size arguments the grid stays at its default, but the slot count is still passed on.
    if (size) {
        float length = conveyor->GetSpline() ? conveyor->GetSpline()->CalculateLength() : 0.0f;
        grid = ChooseBlockGrid(conveyor->GetPhysicsType(), size->SingleColorMultiplier,
                               size->SplineLengthBlockMultiplier, length, slotCount);
    }
    conveyor->SetCarrierBlockArgs({grid, slotCount});
}

void LevelBuildSystem::CreateCarriers(const std::vector<SplineSheetCell>& cells) {
    float spacing = _splineRef->Spacing;
    float deck = _conveyorConfig ? _conveyorConfig->ConveyorHeight : 0.0f;
    for (const auto& cell : cells) {
        auto parsed = ParsePathCell(cell.Data);
        // The same cell list also holds the path points, which LayPathPoints has already used.
        if (parsed.kind != PathCell::Kind::Carrier || parsed.Carrier == CarrierType::None) continue;
        auto r = engine::Quaternion::Euler(0, parsed.Angle, 0);
        engine::Vector3 o;
        // The offset is given in the carrier's own frame and turns with it: (0, 0, 1) at 180
        // degrees moves the carrier by (0, 0, -1).
        if (parsed.HasOffset) o = r * engine::Vector3{parsed.Offset[0], parsed.Offset[1], parsed.Offset[2]};
        // The height comes from the deck and the offset, not from the spline: a ConveyorHeight of
        // 0.5 gives y = -0.4 before the offset.
        engine::Vector3 p{spacing * static_cast<float>(cell.X) + o.x, o.y - (deck - 0.1f),
                          spacing * static_cast<float>(cell.Y) + o.z};
        auto* carrier = CreateCarrier(parsed.Carrier);
        if (!carrier) continue;
        auto* tr = carrier->transform();
        tr->SetPositionAndRotation(p, r);
        // Moves the carrier back by its pivot's turned offset, so that at scale 1 the pivot,
        // rather than the carrier's origin, stands on the cell. The rotation must be applied first
        // for the two to agree.
        if (carrier->Pivot) tr->SetPosition(tr->position() - r * carrier->Pivot->localPosition());
    }
}

Carrier* LevelBuildSystem::CreateCarrier(CarrierType type) {
    std::vector<CarrierFeatureArgs> features;
    if (_level && _level->Carriers) _level->Carriers->TryGetCarrierFeatures(type, features);
    FeatureType templateFeature = FeatureType::None;
    Carriers::Data entry;
    // The first feature that has a template of its own decides which one is rented; if none has,
    // the template for FeatureType::None is used.
    for (const auto& f : features)
        if (_carriers && _carriers->TryGet(f.Feature, entry)) {
            templateFeature = f.Feature;
            break;
        }
    auto* original = _carriers ? _carriers->Get(templateFeature) : nullptr;
    auto* go = original && _prefabModule ? _prefabModule->Rent(original, _parent.Get()) : nullptr;
    auto* carrier = go ? go->GetComponent<Carrier>() : nullptr;
    if (!carrier) {
        Log::Error("[LevelBuildSystem] No carrier template for {0} (feature {1})", EnumName(type),
                   EnumName(templateFeature));
        // A rented object without a Carrier component goes back to the module instead of staying
        // under the root. A non-null `go` implies that _prefabModule is set.
        if (go) _prefabModule->Return(go);
        return nullptr;
    }
    // PlannedBlockCount later reads this type from the view to find the carrier's colour groups.
    carrier->SetType(type);
    go->SetName(fmt::format("Carrier {}", EnumName(type)));
    if (auto* processor = go->GetComponent<IFeatureProcessor>(); processor && !features.empty())
        for (const auto& f : features) processor->ProcessFeature(f.Feature, f.FeatureData);
    return carrier;
}

void LevelBuildSystem::ApplyCameraRotation() {
    // The spline row and the level row each contribute an angle, and the two add up: 30 and 60
    // turn the board by 90.
    float angle = _splineRef->CameraRotation + _level->CameraRotation;
    // The board as the sheets turn it, measured along its path, decides whether the screen's
    // shape asks for a quarter turn more.
    auto* conveyor = _conveyor.Get();
    auto* spline = conveyor ? conveyor->GetSpline() : nullptr;
    if (spline && _parent.Get()) {
        // The points are turned here only to be measured; the root itself still stands unturned.
        // Only the extents are used, so the board's distance from the origin does not matter.
        auto turn = engine::Quaternion::Euler(0, angle, 0);
        float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
        bool first = true;
        for (const auto& point : spline->GetPoints(engine::SplineSpace::World)) {
            auto p = turn * point.position;
            // The first point seeds all four bounds. Starting from 0 would stretch the box to the
            // origin for a board that lies wholly to one side.
            minX = first ? p.x : std::min(minX, p.x), maxX = first ? p.x : std::max(maxX, p.x);
            minZ = first ? p.z : std::min(minZ, p.z), maxZ = first ? p.z : std::max(maxZ, p.z);
            first = false;
        }
        CameraOffsets offsets;
        if (_cameraConfig)
            offsets = {_cameraConfig->TopOffset, _cameraConfig->BottomOffset, _cameraConfig->LeftOffset,
                       _cameraConfig->RightOffset};
        // Both sides are cast because integer division would give 0 for a 1080 by 1920 screen.
        float aspect =
            static_cast<float>(engine::Screen::width()) / static_cast<float>(engine::Screen::height());
        if (float quarter = ScreenQuarterTurn(maxX - minX, maxZ - minZ, aspect, offsets); quarter != 0) {
            // on its own object above the root, so the rules that read the board in world terms
            // can see past it (ScreenTurn::Unturned)
            auto* holder = engine::GameObject::Create("Screen Turn");
            holder->AddComponent<ScreenTurn>();
            // The two turns stay on separate objects: with a sheet angle of 30 and a quarter of
            // 90, the board stands at 120 in the world while the root's local rotation is still
            // 30.
            _parent->SetParent(holder->transform(), false);
            holder->transform()->SetRotation(engine::Quaternion::Euler(0, quarter, 0));
            Log::Info("[LevelBuildSystem] The board turns {0} degrees to fit the screen", quarter);
        }
    }
    // Set locally, so it adds to the holder's turn instead of replacing it.
    if (angle != 0) _parent->SetLocalRotation(engine::Quaternion::Euler(0, angle, 0));
}

// Only the active scene's top-level objects are searched for the surface, and if several share the
// name, the last one is kept. Without one, laying the floor does nothing.
void LevelEnvironmentSystem::Inject(engine::IObjectResolver& resolver) {
    _prefabModule = resolver.TryResolve<PrefabModule>();
    _conveyorConfig = resolver.TryResolve<ConveyorConfig>();
    _camera = resolver.TryResolve<engine::Camera>().get();
    _conveyor = resolver.TryResolve<Conveyor>().get();
    // the ground plane is a scene object named "Surface"
    for (auto* root : engine::SceneManager::GetActiveScene().GetRootGameObjects())
        if (root->name() == "Surface") _surface = root;
}

void LevelEnvironmentSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<CameraUpdateCompleteMessage>(bag, [this](const CameraUpdateCompleteMessage& m) {
        // The shine is rented once and keeps its first place; later camera updates find the handle
        // filled and only reapply the look.
        if (!_shineInstance.Get() && _prefabModule && _conveyorConfig && _conveyorConfig->ShinePrefab) {
            auto at = m.Center;
            // With a ConveyorHeight of 0.5 the shine lies 0.49 below the reported centre.
            at.y += 0.01f - _conveyorConfig->ConveyorHeight;
            _shineInstance =
                _prefabModule->Rent(_conveyorConfig->ShinePrefab, at, engine::Quaternion::identity());
        }
        // Has to follow the rent, so that a shine just created is hidden at once on a green level.
        ApplyGreenLevel(Prefs::GreenLevel.Value());
    });
    Subscribe<LevelEnvironmentUpdateMessage>(
        bag, [this](const LevelEnvironmentUpdateMessage& m) { ApplyGreenLevel(m.IsGreenLevel); });
    Subscribe<LevelBuildCompleteMessage>(bag, [this](const LevelBuildCompleteMessage&) { LayFloorUnderBoard(); });
}

// Runs once the build is complete, when the root has its final turn, so the world positions read
// here are where the board stays.
void LevelEnvironmentSystem::LayFloorUnderBoard() {
    auto* surface = _surface.Get();
    auto* conveyor = _conveyor.Get();
    auto* spline = conveyor ? conveyor->GetSpline() : nullptr;
    if (!surface || !spline) return;
    constexpr float kFar = std::numeric_limits<float>::max();
    // The bounds start inside out, so the first point taken replaces both. If nothing is taken,
    // low.x stays above high.x, which is the test for an empty board.
    engine::Vector3 low{kFar, 0, kFar}, high{-kFar, 0, -kFar};
    auto take = [&](engine::Vector3 p) {
        low = {std::min(low.x, p.x), 0, std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), 0, std::max(high.z, p.z)};
    };
    for (const auto& point : spline->GetPoints(engine::SplineSpace::World)) take(point.position);
    // Carriers may stand outside the path, so their positions widen the box too.
    auto& carriers = World().GetPool<CarrierView>();
    for (int i = 0; i < carriers.Count(); ++i)
        if (auto* c = carriers.Get(carriers.EntityAt(i)).Behaviour) take(c->transform()->position());
    if (low.x > high.x) return;  // nothing built: the floor stays where it stands
    // This world rotation includes the turns of the objects above the spline, so the floor's cells
    // line up with the turned board.
    auto rotation = spline->transform()->rotation();
    std::vector<Grid*> grids;
    surface->GetComponentsInChildren(true, grids);
    for (auto* grid : grids) {
        // A box from (-4, -2) to (10, 6) in x and z has its centre at (3, 2); each grid keeps its
        // own height. PlaceAt sets the grid's pivot on this point, so the floor is centred only
        // when Pivot is Center.
        engine::Vector3 centre{(low.x + high.x) / 2, grid->transform()->position().y, (low.z + high.z) / 2};
        grid->PlaceAt(centre, rotation);
    }
}

void LevelEnvironmentSystem::ApplyGreenLevel(bool isGreenLevel) {
    if (auto* surface = _surface.Get()) surface->SetActive(!isGreenLevel);
    if (auto* shine = _shineInstance.Get()) shine->SetActive(!isGreenLevel);
    auto* camera = _camera.Get();
    if (!camera) return;
    // The colour is saved on the first call, before it can be overwritten; saving it later could
    // record the green and make that the colour to restore.
    if (!_originalBackgroundColor) _originalBackgroundColor = camera->backgroundColor;
    camera->backgroundColor = isGreenLevel ? engine::Color{0, 1, 0, 1} : *_originalBackgroundColor;
}

}  // namespace tidewind
