/*
 * Keeps blocks and carriers covered and locked until a message from play opens them. Blocks go in
 * two stages: HandleBlocks unlocks them at once and stores them, with their mean position, in two
 * maps keyed by carrier; Open waits a frame, takes the entries out and plays the effects. A
 * transfer runs the first stage at its start and the second at its completion, while a shuffle or
 * a completed carrier triggers both together. Hidden carriers register themselves in a view pool
 * when rented, and the carrier system searches that pool for the completed colour.
 */
#include "gameplay/features/hidden_features.h"

#include <algorithm>
#include <unordered_set>

#include "core/colors/colors.h"
#include "core/data_containers/core_data_assets.h"
#include "core/extensions/motion_extensions.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/ui/animator.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/render/material.h"
#include "engine/ui/graphic.h"
#include "gameplay/blocks/block.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/carriers/carrier_messages.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/features/boosters.h"
#include "gameplay/features/special_carriers.h"
#include "gameplay/level/level.h"
#include "gameplay/transfer/transfer_messages.h"
#include "services/pools/prefab_module.h"
#include "services/settings/settings_module.h"

namespace tidewind {

using engine::Log;
using engine::Vector3;

// ---- hidden block ----------------------------------------------------------------------------

void HiddenBlock::OnCreated() {
    auto* go = gameObject();
    TheBlock = go ? go->GetComponent<Block>() : nullptr;
    // Remembered here, before ProcessFeature can swap in the hidden material, so that Open has
    // something to put back.
    if (MeshRenderer) _originalMaterial = MeshRenderer->sharedMaterial();
    GameBehaviourBase::OnCreated();
}

void HiddenBlock::OnRent() {
    // A second call on a rented block must not clear _revealed, or HandleBlocks would count the
    // block again.
    if (IsRented()) return;
    GameBehaviourBase::OnRent();
    _revealed = false;
}

bool HiddenBlock::IsCompatibleWith(Block*) {
    return !_revealed;
}

void HiddenBlock::ProcessFeature(FeatureType, const std::string&) {
    // Neither argument is read: whatever the data says, the block is locked and gets the hidden
    // material if it has one.
    _revealed = false;
    if (TheBlock) TheBlock->DisableTransfer();
    if (MeshRenderer && HiddenMaterial) MeshRenderer->SetSharedMaterial(HiddenMaterial);
}

// Changes only the state and the transfer lock; the look is left to Open, which HandleBlocks calls
// straight after.
void HiddenBlock::Reveal() {
    _revealed = true;
    if (TheBlock) TheBlock->EnableTransfer();
}

void HiddenBlock::Open() {
    if (MeshRenderer && _originalMaterial) MeshRenderer->SetSharedMaterial(_originalMaterial);
    // The colour stays the same; it is set again because the material underneath has just been
    // replaced.
    if (TheBlock) TheBlock->SetColorType(TheBlock->GetColorType());
}

void HiddenBlockSystem::Inject(engine::IObjectResolver& resolver) {
    // These may come back null, so the code that uses them checks first and drops just the effect
    // or the group count concerned.
    _particles = resolver.TryResolve<Particles>();
    _materials = resolver.TryResolve<Materials>();
    _prefabModule = resolver.TryResolve<PrefabModule>();
    _conveyor = resolver.TryResolve<Conveyor>().get();
}

void HiddenBlockSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<BlockTransferStartMessage>(
        bag, [this](const BlockTransferStartMessage& m) { RevealTop(m.carrier); });
    Subscribe<BlockTransferCompleteMessage>(
        bag, [this](const BlockTransferCompleteMessage& m) { Open(m.carrier).Forget(); });
    Subscribe<ShuffleCarrierMessage>(bag, [this](const ShuffleCarrierMessage& m) {
        RevealTop(m.carrier);
        Open(m.carrier).Forget();
    });
    Subscribe<CarrierCompleteMessage>(bag, [this](const CarrierCompleteMessage& m) {
        if (!m.carrier) return;
        // Works on its own copy of the list, so a change to the carrier's blocks during the
        // handling can't disturb the loop.
        auto blocks = m.carrier->GetBlocks();
        HandleBlocks(m.carrier, blocks);
        Open(m.carrier).Forget();
    });
}

void HiddenBlockSystem::RevealTop(Carrier* carrier) {
    auto* top = carrier ? carrier->GetNextFirstBlock() : nullptr;
    if (!top || top->GetFeatureType() != FeatureType::Hidden) return;
    std::vector<Block*> run;
    const auto& blocks = carrier->GetBlocks();
    // The top of the stack is the end of the list, so the walk goes backwards and stops at the
    // first other colour. With red, blue, blue and a blue top, both blues are taken and the red
    // stays hidden. Blocks of the run that aren't hidden are collected as well; HandleBlocks
    // filters them out.
    for (int i = static_cast<int>(blocks.size()) - 1;
         i >= 0 && blocks[i]->GetColorType() == top->GetColorType(); --i)
        run.push_back(blocks[i]);
    HandleBlocks(carrier, run);
}

void HiddenBlockSystem::HandleBlocks(Carrier* carrier, const std::vector<Block*>& blocks) {
    std::vector<HiddenBlock*> revealed;
    Vector3 center;
    for (auto* block : blocks) {
        if (block->GetFeatureType() != FeatureType::Hidden) continue;
        auto* hidden = block->gameObject() ? block->gameObject()->GetComponent<HiddenBlock>() : nullptr;
        // Skipping revealed blocks lets a completion pass in all of the carrier's blocks after a
        // transfer has already revealed some.
        if (!hidden || hidden->IsRevealed()) continue;
        hidden->Reveal();
        hidden->Open();
        revealed.push_back(hidden);
        center = center + block->transform()->position();
    }
    // Nothing new means no message and no map entries, and it keeps the division below from
    // dividing by zero.
    if (revealed.empty()) return;
    _positionByCarrier[carrier] = center * (1.0f / static_cast<float>(revealed.size()));
    int group = _conveyor.Get() ? _conveyor->Numbers.GroupBlockCount : 0;
    // Whole groups only, as the division drops the remainder: 7 blocks in groups of 3 give 2.
    // Without a conveyor or a positive group size the count is 0, and the message still goes out.
    // It must be worked out before the list is moved into the map.
    int groups = group > 0 ? static_cast<int>(revealed.size()) / group : 0;
    _hiddenBlocksByCarrier[carrier] = std::move(revealed);
    Log::Info("[HiddenBlockSystem] Carrier {} reveals {} hidden groups", carrier->Entity(), groups);
    Publish(HiddenBlockRevealMessage{groups});
}

engine::Task<> HiddenBlockSystem::Open(Carrier* carrier) {
    if (!carrier) co_return;
    // Callers forget the task, so a cancelled scene load token has to end it quietly here, before
    // the carrier is used again.
    try {
        auto frame = engine::NextFrame(SceneLoadToken);
        co_await frame;
    } catch (const engine::OperationCanceledException&) {
        co_return;
    }
    // The entry is erased even when no particle can be rented, so a later Open for this carrier
    // won't replay an old position.
    if (auto it = _positionByCarrier.find(carrier); it != _positionByCarrier.end()) {
        if (_prefabModule && _particles && _particles->CarrierHiddenReveal)
            _prefabModule->Rent(_particles->CarrierHiddenReveal, it->second + Vector3{0, 1, 0},
                                carrier->transform()->rotation());
        _positionByCarrier.erase(it);
    }
    auto it = _hiddenBlocksByCarrier.find(carrier);
    if (it == _hiddenBlocksByCarrier.end()) co_return;
    // Taking the list out and erasing the entry makes a second Open for the same reveal end at the
    // lookup above.
    auto list = std::move(it->second);
    _hiddenBlocksByCarrier.erase(it);
    std::unordered_set<engine::Renderer*> handled;
    for (auto* hidden : list) {
        auto* renderer = hidden->TheBlock ? carrier->GetGroupBlockOf(hidden->TheBlock) : nullptr;
        // Several blocks can share one group renderer, and it must dissolve once. If three blocks
        // map to the same renderer, the first insert succeeds and the other two are skipped.
        if (!renderer || !handled.insert(renderer).second) continue;
        auto* own = hidden->MeshRenderer;
        // HandleBlocks has already opened the block, so its own material is the uncovered one; the
        // shared hidden material is laid over it for the dissolve.
        renderer->SetSharedMaterials(
            {own ? own->sharedMaterial() : nullptr, _materials ? _materials->HiddenBlock : nullptr});
        carrier->Register(Extensions::BindToPropertyBlock(
            engine::Tween::Create(0.0f, 0.5f, 1.0f).WithEase(engine::Ease::InOutSine), renderer,
            "_DissolveAmount", 1));
    }
}

// ---- hidden carrier --------------------------------------------------------------------------

void HiddenCarrier::Inject(engine::IObjectResolver& resolver) {
    GameBehaviourBase::Inject(resolver);
    _level = resolver.TryResolve<Level>();
    _settingsModule = resolver.TryResolve<SettingsModule>();
}

void HiddenCarrier::OnRent() {
    if (IsRented()) return;
    // Looked up once and kept across rents, since the component stays with its carrier.
    if (!_carrier) _carrier = CarrierOf(*this);
    GameBehaviourBase::OnRent();
    EnsureCarrierView(View, ViewPrefab, ViewParent, "HiddenCarrier");
    // Puts this behaviour in the pool that HiddenCarrierSystem walks; without it no completion
    // would uncover the carrier.
    RegisterView<HiddenCarrier>();
}

void HiddenCarrier::OnReturn() {
    GameBehaviourBase::OnReturn();
    // Takes back what Reveal did to the flag, icon, cover and animator, so the next rent starts
    // covered.
    _isRevealed = false;
    if (View) View->SetActive(true);
    if (Model) Model->SetActive(true);
    if (auto* animator = gameObject()->GetComponent<engine::Animator>()) animator->SetTrigger("Reset");
}

void HiddenCarrier::BuildMessages(engine::DisposableBag& bag) {
    if (auto* bus = Bus())
        bag.Add(bus->Subscribe<ColorBlindUpdateMessage>(
            [this](const ColorBlindUpdateMessage&) { UpdateIconView(); }));
}

void HiddenCarrier::ProcessFeature(FeatureType featureType, const std::string& data) {
    if (featureType != FeatureType::Hidden || !_carrier) return;
    // Both locks are taken in this component's name, and Reveal must pass the same `this` to
    // release them.
    _carrier->DisableInteraction(this);
    _carrier->DisableTransfer(this);
    // The level translates the data into a colour; without a level the text itself is used as the
    // colour. It must be set before the icon is updated, which reads it.
    _requiredColorType = _level ? _level->GetColor(data) : ColorType(data);
    if (Model) InjectColorType(_requiredColorType, Model);
    UpdateIconView();
}

void HiddenCarrier::UpdateIconView() {
    if (!View) return;
    bool colorBlind = _settingsModule && _settingsModule->IsColorBlindActive();
    float s = colorBlind ? 0.9f : 1.0f;
    View->transform()->SetLocalScale({s, s, s});
    auto part = [this](const char* name) -> engine::GameObject* {
        auto* t = View->transform()->Find(name);
        if (!t) Log::Error("[HiddenCarrier] The icon view has no {} image", name);
        return t ? t->gameObject() : nullptr;
    };
    if (auto* background = part("Background")) background->SetActive(!colorBlind);
    auto* iconObject = part("Icon");
    auto* icon = iconObject ? iconObject->GetComponent<engine::Image>() : nullptr;
    // The scale and background are already set by now, so a missing icon or colour table costs
    // only the colouring.
    if (!icon || !Colors) return;
    const auto& entry = Colors->Get(_requiredColorType);
    // Colour-blind players get the colour's own shape; the others the colour on the plain icon.
    icon->overrideSprite = colorBlind ? entry.Sprite : nullptr;
    // The plain icon takes the material's _BaseColor if it has that property, else its general
    // colour. An entry without a material leaves the icon's colour as it was.
    if (colorBlind)
        icon->color = entry.Color;
    else if (entry.Material)
        icon->color = entry.Material->HasProperty("_BaseColor") ? entry.Material->GetColor("_BaseColor")
                                                                : entry.Material->color();
}

void HiddenCarrier::Reveal() {
    _isRevealed = true;
    if (_carrier) {
        _carrier->EnableInteraction(this);
        _carrier->EnableTransfer(this);
    }
    if (View) View->SetActive(false);
    // The cover lifts off through the animator; without one it just goes.
    if (auto* animator = gameObject()->GetComponent<engine::Animator>())
        animator->SetTrigger("Reveal");
    else if (Model)
        Model->SetActive(false);
}

void HiddenCarrierSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<CarrierCompleteMessage>(bag, [this](const CarrierCompleteMessage& m) {
        if (!m.carrier) return;
        auto color = m.carrier->GetCompleteColorType();
        auto& views = World().GetPool<BehaviourView<HiddenCarrier>>();
        // The pool is read to its end before any carrier is revealed, so Reveal can't affect the
        // walk. One completion uncovers every waiting carrier of its colour: with two red covers
        // and one blue, a red completion opens both reds.
        std::vector<HiddenCarrier*> waiting;
        for (int i = 0; i < views.Count(); ++i)
            if (auto* h = views.Get(views.EntityAt(i)).Behaviour; h && !h->IsRevealed()) waiting.push_back(h);
        for (auto* h : waiting)
            if (h->GetRequiredColorType() == color) {
                h->Reveal();
                Log::Info("[HiddenCarrier] Carrier {} uncovered by a {} completion",
                          h->GetCarrier() ? h->GetCarrier()->Entity() : -1, color.ToString());
            }
    });
}

}  // namespace tidewind
