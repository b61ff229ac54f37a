#pragma once
// Tests of objects in the active scene, driven frame by frame.
#include <gtest/gtest.h>

#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"

namespace tidewind::test {

// A fresh frame loop and an empty scene for every case, and nothing left behind after it.
struct FreshSceneTest : ::testing::Test {
    void SetUp() override {
        engine::FrameLoop::Main().Reset();
        engine::SceneManager::Reset();
    }
    void TearDown() override {
        engine::SceneManager::Reset();
        engine::FrameLoop::Main().Reset();
    }
};

}  // namespace tidewind::test
