#pragma once
#include <string>

#include "core/vocabulary/game_enums.h"
#include "engine/async/task.h"

namespace tidewind {

class Block;

// What holds a block: a carrier or a conveyor slot.
class IBlockContainer {
public:
    virtual ~IBlockContainer() = default;
    virtual engine::Task<> AddBlock(Block* block, float delay, bool motion) = 0;
    virtual void RemoveBlock(Block* block) = 0;
};

// A special block's rule: hidden blocks, key blocks.
class IBlockFeature {
public:
    virtual ~IBlockFeature() = default;
    virtual bool IsCompatibleWith(Block* block) = 0;
    virtual bool CanBlockToLoseSystem() = 0;
};

// A special carrier's say over which blocks it takes: rock, tag.
class IBlockTransferHandler {
public:
    virtual ~IBlockTransferHandler() = default;
    virtual bool CanTransferBlock(Block* block) = 0;
    virtual bool IsBetterCarrier(Block* block) = 0;
};

// Receives a carrier's or block's sheet features at the build and the fill.
class IFeatureProcessor {
public:
    virtual ~IFeatureProcessor() = default;
    virtual void ProcessFeature(FeatureType featureType, const std::string& data) = 0;
};

}  // namespace tidewind
