#include "gameplay/visuals/block_visual_systems.h"

#include <algorithm>

#include "engine/di/object_resolver.h"
#include "gameplay/blocks/block.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/transfer/transfer_messages.h"

namespace tidewind {

void BlockOutlineSystem::Inject(engine::IObjectResolver& resolver) {
    _outlineModule = resolver.TryResolve<OutlineModule>();
}

void BlockOutlineSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<BlockNextTransferUpdateMessage>(
        bag, [this](const BlockNextTransferUpdateMessage& m) { OnNextTransferUpdate(m); });
}

void BlockOutlineSystem::OnNextTransferUpdate(const BlockNextTransferUpdateMessage& m) {
    Block* block = m.block;
    if (!block) return;
    auto* carrier = dynamic_cast<Carrier*>(block->Container());
    if (!carrier) {
        RemoveOutlineInstance(block->gameObject());
        return;
    }
    engine::Renderer* group = carrier->GetGroupBlockOf(block);
    engine::MeshFilter* groupFilter = nullptr;
    if (group) {
        auto at = std::find(carrier->GroupBlocks.begin(), carrier->GroupBlocks.end(), group) -
                  carrier->GroupBlocks.begin();
        if (at < static_cast<long>(carrier->GroupBlockFilters.size()))
            groupFilter = carrier->GroupBlockFilters[at];
    }
    bool outline = m.IsNextTransfer;
    // a full carrier of one colour is about to complete: nothing of it will be sent
    if (carrier->HasReachedCompleteCount()) outline = outline && !carrier->AreAllBlocksSameColor();
    if (outline) {
        if (group)
            CreateOutlineInstance(group->gameObject(), groupFilter ? groupFilter->sharedMesh : nullptr);
        auto* renderer = block->MeshRenderer();
        auto* filter = block->MeshFilter();
        if (renderer && renderer->enabled() && filter)
            CreateOutlineInstance(block->gameObject(), filter->sharedMesh);
        else
            RemoveOutlineInstance(block->gameObject());
    } else {
        if (group) RemoveOutlineInstance(group->gameObject());
        RemoveOutlineInstance(block->gameObject());
    }
}

void BlockOutlineSystem::CreateOutlineInstance(engine::GameObject* target, const engine::MeshPtr& mesh) {
    if (!target || !mesh || !_outlineModule || _outlines.count(target->GetInstanceID())) return;
    _outlines[target->GetInstanceID()] =
        _outlineModule->Add(target, mesh, {0, 0, 0, 1}, OutlineWidth, OutlineRenderMode::Visible);
}

void BlockOutlineSystem::RemoveOutlineInstance(engine::GameObject* target) {
    if (!target) return;
    auto it = _outlines.find(target->GetInstanceID());
    if (it == _outlines.end()) return;
    if (_outlineModule) _outlineModule->Remove(it->second);
    _outlines.erase(it);
}

bool BlockOutlineSystem::HasOutline(const engine::GameObject* target) const {
    return target && _outlines.count(target->GetInstanceID());
}

void BlockDarkSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<BlockNextTransferUpdateMessage>(bag, [](const BlockNextTransferUpdateMessage&) {});
}

void CarrierOutlineSystem::BuildMessages(engine::DisposableBag& bag) {
    // A transfer's start and end are where a carrier outline would show; it has no look yet, and
    // an idle wait here would only reorder the frame's other tasks.
    Subscribe<BlockTransferStartMessage>(bag, [](const BlockTransferStartMessage&) {});
    Subscribe<BlockTransferCompleteMessage>(bag, [](const BlockTransferCompleteMessage&) {});
}

}  // namespace tidewind
