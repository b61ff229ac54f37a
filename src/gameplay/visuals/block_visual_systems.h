#pragma once
// The board's looks that follow play: which run a tap would send is outlined.
#include <memory>
#include <unordered_map>

#include "gameplay/level/system_base.h"
#include "services/outline/outline_module.h"

namespace tidewind {

class Carrier;
class Block;
struct BlockNextTransferUpdateMessage;

// Outlines the blocks (and their merged group mesh) that the next tap would send out.
class BlockOutlineSystem : public SystemBase {
public:
    static constexpr float OutlineWidth = 2;

    void CreateOutlineInstance(engine::GameObject* target, const engine::MeshPtr& mesh);
    void RemoveOutlineInstance(engine::GameObject* target);
    bool HasOutline(const engine::GameObject* target) const;
    size_t OutlineCount() const { return _outlines.size(); }

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    void OnNextTransferUpdate(const BlockNextTransferUpdateMessage& m);

    std::shared_ptr<OutlineModule> _outlineModule;
    // by instance id: a pooled block keeps its id across rents
    std::unordered_map<int, OutlineEntity> _outlines;
};

// Listens for next-transfer marks; dark blocks have no look of their own yet.
class BlockDarkSystem : public SystemBase {
protected:
    void BuildMessages(engine::DisposableBag& bag) override;
};

// Follows the carrier's transfers; its outline has no look of its own yet.
class CarrierOutlineSystem : public SystemBase {
protected:
    void BuildMessages(engine::DisposableBag& bag) override;
};

}  // namespace tidewind
