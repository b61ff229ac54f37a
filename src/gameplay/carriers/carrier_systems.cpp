/*
 * Prepares the carriers when a level build completes, with two systems that listen to the same
 * message. One rents blocks from the pool for each shown carrier, sets their colour and feature,
 * and hands them to the carrier without motion. The other shows or hides carriers by whether the
 * level row has an entry for their type. Both copy the carrier pointers into a vector before
 * acting, because their work changes the entities being walked.
 */
#include "gameplay/carriers/carrier_systems.h"

#include "core/prefs/prefs.h"
#include "core/vocabulary/enum_names.h"
#include "data/remote/remote_config_module.h"
#include "data/sheets/level_sheets.h"
#include "engine/log/log.h"
#include "gameplay/blocks/block.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/carriers/carrier_messages.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/level/level.h"
#include "gameplay/level/level_messages.h"
#include "services/pools/prefab_module.h"

namespace tidewind {

void CarrierBlockCreateSystem::Inject(engine::IObjectResolver& resolver) {
    _level = resolver.TryResolve<Level>();
    _levelRow = resolver.TryResolve<LevelSheetLevel>();
    _blockConfig = resolver.TryResolve<BlockConfig>();
    _conveyor = resolver.TryResolve<Conveyor>().get();
    _blocks = resolver.TryResolve<Blocks>();
    _prefabModule = resolver.TryResolve<PrefabModule>();
    if (auto remote = resolver.TryResolve<RemoteConfigModule>())
        _paceConfig = remote->GetDataClassNew<PaceConfig>();
    // Requires Enabled, so hidden carriers are not filled.
    _carriers = &World().GetFilter(engine::ecs::Inc<CarrierView, Enabled>{});
}

void CarrierBlockCreateSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<LevelBuildCompleteMessage>(bag, [this](const LevelBuildCompleteMessage&) { CreateBlocks(); });
}

// Returns null, after logging, when the feature has no template, nothing could be rented or the
// rented object has no Block. In the last case the object goes back to the pool so it is not lost.
Block* CarrierBlockCreateSystem::CreateBlock(FeatureType feature) {
    auto* original = _blocks ? _blocks->Get(feature) : nullptr;
    auto* go = original && _prefabModule ? _prefabModule->Rent(original) : nullptr;
    auto* block = go ? go->GetComponent<Block>() : nullptr;
    if (!block) {
        engine::Log::Error("[CarrierBlockCreateSystem] No block template for feature {0}", EnumName(feature));
        if (go) _prefabModule->Return(go);
    }
    return block;
}

void CarrierBlockCreateSystem::CreateBlocks() {
    // Without a carrier row this returns before publishing anything, so listeners get no
    // completion message either.
    if (!_levelRow || !_levelRow->Carriers || !_carriers) return;
    const auto& row = *_levelRow->Carriers;
    // With no conveyor the count is 0: no blocks are made, but the messages are still published.
    int groupBlockCount = _conveyor.Get() ? _conveyor->Numbers.GroupBlockCount : 0;
    auto& views = World().GetPool<CarrierView>();
    std::vector<CarrierColorArgs> entries;
    // renting blocks adds entities, so the carriers are taken before the fill
    std::vector<Carrier*> carriers;
    _carriers->ForEach([&](int e) { carriers.push_back(views.Get(e).Behaviour); });
    for (auto* carrier : carriers) {
        entries.clear();
        if (!row.TryGetCarrier(carrier->Type, entries)) continue;
        for (const auto& entry : entries) {
            // Each entry becomes one group of blocks: 3 entries with a group count of 4 ask for 12
            // blocks, added in entry order.
            for (int i = 0; i < groupBlockCount; ++i) {
                auto* block = CreateBlock(entry.Feature);
                // Ends this entry's group only; the carrier's next entry is still tried.
                if (!block) break;
                // Colour, feature and pace are set before AddBlock, so the carrier receives a
                // finished block. Without a level, the entry's own colour is used unmapped.
                block->SetColorType(_level ? _level->GetColor(entry.Color) : entry.Color);
                block->SetFeatureType(entry.Feature);
                block->SetMotionDurationMultiplier(_paceConfig.BlockAnimationDurationMultiplier);
                carrier->AddBlock(block, 0, false).Forget();
                if (block->Entity() >= 0)
                    World().GetPool<FeatureContainer>().Ensure(block->Entity()).Data = entry.FeatureData;
                // Optional: blocks without a processor are left as they are. It runs last, once
                // the block is in the carrier and any feature data is on its entity.
                if (auto* processor = block->gameObject()->GetComponent<IFeatureProcessor>())
                    processor->ProcessFeature(entry.Feature, entry.FeatureData);
            }
        }
        Publish(CarrierBlockCreateMessage{carrier});
    }
    Publish(CarrierBlockCreateCompleteMessage{});
}

void CarrierVisibilitySystem::Inject(engine::IObjectResolver& resolver) {
    _levelRow = resolver.TryResolve<LevelSheetLevel>();
}

void CarrierVisibilitySystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<LevelBuildCompleteMessage>(bag, [this](const LevelBuildCompleteMessage&) {
        // With this preference on, or without a carrier row, carriers keep whatever visibility
        // they have.
        if (Prefs::DisableCapacity.Value() || !_levelRow || !_levelRow->Carriers) return;
        const auto& row = *_levelRow->Carriers;
        auto& views = World().GetPool<CarrierView>();
        std::vector<Carrier*> carriers;
        // Walks the whole view pool instead of the Enabled filter, so a carrier that is hidden now
        // can be shown again.
        for (int i = 0; i < views.Count(); ++i) carriers.push_back(views.Get(views.EntityAt(i)).Behaviour);
        for (auto* carrier : carriers) {
            bool hasColumn = false;
            // Only the type is compared; the cells are not looked at, so an entry with no cells
            // still keeps its carrier shown.
            for (const auto& [type, cells] : row.Colors) hasColumn = hasColumn || type == carrier->Type;
            carrier->SetShown(hasColumn);
        }
    });
}

}  // namespace tidewind
