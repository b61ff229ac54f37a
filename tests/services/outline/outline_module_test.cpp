/*
 * Checks how OutlineModule prepares meshes, picks depth tests and keeps its list of outlines. The
 * fixture builds a container with a message bus, because a scene-load message is what empties that
 * list. Tests register outlines with Add and then look either at the prepared mesh or at what
 * Drawn reports, which is the frame as a null backend received it.
 */
#include "services/outline/outline_module.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/bus/global_message_pipe.h"
#include "engine/di/container_builder.h"
#include "engine/di/lifetime_scope.h"
#include "engine/render/graphics.h"
#include "engine/render/render_pipeline.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "services/scenes/scene_module.h"

using namespace tidewind;
using engine::Vector3;

namespace {
struct OutlineModuleTest : ::testing::Test {
    std::shared_ptr<engine::LifetimeScope> scope;
    std::shared_ptr<engine::MessageBus> bus;
    std::unique_ptr<OutlineModule> module;
    engine::GameObject* target = nullptr;

    void SetUp() override {
        engine::FrameLoop::Main().Reset();
        engine::SceneManager::Reset();
        engine::ContainerBuilder builder;
        engine::RegisterMessageBus(builder);
        scope = builder.Build();
        bus = scope->Resolve<engine::MessageBus>();
        module = std::make_unique<OutlineModule>(*scope);
        module->Start();
        target = engine::GameObject::Create("Target");
        // Gives the frame a viewpoint, set back along z.
        auto* camera = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
        camera->transform()->SetPosition({0, 0, -10});
    }
    void TearDown() override {
        // The module was built from a reference to the scope, so it is destroyed before the scope
        // is disposed.
        module.reset();
        scope->Dispose();
        engine::SceneManager::Reset();
        engine::FrameLoop::Main().Reset();
    }
    std::vector<engine::OutlineRecord> Drawn() {
        // Backend and frame are new at each call, so the records returned belong to this frame
        // only and do not add up across calls.
        engine::NullRenderBackend backend;
        engine::RenderFrame frame;
        engine::RenderPipeline::Build(frame);
        backend.Render(frame);
        return backend.outlines();
    }
};
}  // namespace

TEST_F(OutlineModuleTest, SplitCubeCornersAverageTheirThreeFaceNormals) {
    auto cube = engine::Mesh::CreateCube(1);
    // Six faces with four vertices each: every corner exists three times, once for each face
    // normal.
    ASSERT_EQ(cube->vertexCount(), 24);
    auto smooth = OutlineModule::SmoothNormals(*cube);
    ASSERT_EQ(smooth.size(), 24u);
    for (int i = 0; i < 24; ++i) {
        Vector3 p = cube->vertices()[i];
        // The mean is not normalised. At the corner where x, y and z are positive the normals
        // (1,0,0), (0,1,0) and (0,0,1) add up to (1,1,1), and a third of that is expected, about
        // 0.577 long.
        Vector3 expected{p.x > 0 ? 1.f : -1.f, p.y > 0 ? 1.f : -1.f, p.z > 0 ? 1.f : -1.f};
        EXPECT_NEAR((smooth[i] - expected / 3.0f).magnitude(), 0, 1e-5f) << "vertex " << i;
    }
    uint64_t version = cube->version();
    module->Add(target, cube, {0, 0, 0, 1}, 2, OutlineRenderMode::All);
    const auto& drawn = module->PrepareMesh(*cube);
    EXPECT_EQ(drawn.uvs(3).size(), 24u) << "written where the fill shader reads them";
    EXPECT_EQ(drawn.subMeshCount(), 1) << "a single sub-mesh stays single";
    EXPECT_EQ(cube->version(), version) << "the game's mesh is left alone";
}

TEST_F(OutlineModuleTest, SeveralSubMeshesGetOneMoreHoldingAllAndItIsTheOneDrawn) {
    auto mesh = std::make_shared<engine::Mesh>(*engine::Mesh::CreateCube(1));
    // A copy of the indices, taken before the sub-meshes are changed, so it stays a valid source
    // for the three slices.
    auto all = mesh->triangles();
    mesh->SetSubMeshCount(3);
    // The cube has 12 triangles, so 36 indices, and each of the three slices takes 12 of them.
    mesh->SetTriangles({all.begin(), all.begin() + 12}, 0);
    mesh->SetTriangles({all.begin() + 12, all.begin() + 24}, 1);
    mesh->SetTriangles({all.begin() + 24, all.end()}, 2);
    module->Add(target, mesh, {1, 0, 0, 1}, 3, OutlineRenderMode::Visible);
    const auto* prepared = &module->PrepareMesh(*mesh);
    // The three sub-meshes plus one appended at index 3, which holds all 36 indices.
    ASSERT_EQ(prepared->subMeshCount(), 4);
    EXPECT_EQ(prepared->GetTriangles(3).size(), all.size());
    module->Add(target, mesh, {1, 0, 0, 1}, 3, OutlineRenderMode::Visible);
    // The same address shows that the second outline reuses the prepared mesh; preparing it again
    // could also have appended a fifth sub-mesh.
    EXPECT_EQ(&module->PrepareMesh(*mesh), prepared) << "prepared once";
    EXPECT_EQ(prepared->subMeshCount(), 4);
    EXPECT_EQ(mesh->subMeshCount(), 3);
    auto drawn = Drawn();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].subMesh, 3);
}

TEST_F(OutlineModuleTest, ModesPickDepthTestsAndSilhouetteOnlyHasNoWidth) {
    struct Case {
        OutlineRenderMode mode;
        int fill, mask;
        float width;
    };
    using namespace engine::CompareFunction;
    // Fill and mask have separate depth tests. SilhouetteOnly expects width 0 although each row
    // asks Add for 2, so the mode overrides the requested width.
    const Case cases[] = {{OutlineRenderMode::All, Always, Always, 2},
                          {OutlineRenderMode::Visible, LessEqual, Always, 2},
                          {OutlineRenderMode::Hidden, Greater, Always, 2},
                          {OutlineRenderMode::OutlineAndSilhouette, Always, LessEqual, 2},
                          {OutlineRenderMode::SilhouetteOnly, Greater, LessEqual, 0}};
    int zTest = engine::Shader::PropertyToID("_ZTest");
    for (const auto& c : cases) {
        EXPECT_EQ(module->FillMaterial(c.mode).GetInt(zTest), c.fill);
        EXPECT_EQ(module->MaskMaterial(c.mode).GetInt(zTest), c.mask);
        auto e = module->Add(target, engine::Mesh::CreateCube(1), {0, 0, 0, 1}, 2, c.mode);
        auto drawn = Drawn();
        ASSERT_EQ(drawn.size(), 1u);
        // The material was checked above; this confirms that the same depth test reaches the draw
        // record.
        EXPECT_EQ(drawn[0].zTest, c.fill);
        EXPECT_FLOAT_EQ(drawn[0].width, c.width);
        // Without this the next row would draw two outlines and fail its size check.
        module->Remove(e);
    }
    // 7 lies outside the table of modes, and it must throw rather than fall back to some default.
    EXPECT_THROW(module->FillMaterial(static_cast<OutlineRenderMode>(7)), std::out_of_range);
}

TEST_F(OutlineModuleTest, SceneLoadForgetsOutlinesAndIndicesKeepCounting) {
    auto first = module->Add(target, engine::Mesh::CreateCube(1), {0, 0, 0, 1}, 2, OutlineRenderMode::All);
    module->Add(target, engine::Mesh::CreateCube(1), {0, 0, 0, 1}, 2, OutlineRenderMode::All);
    EXPECT_EQ(Drawn().size(), 2u);
    bus->Publish(ScenePostLoadMessage{});
    EXPECT_TRUE(Drawn().empty());
    auto next = module->Add(target, engine::Mesh::CreateCube(1), {0, 0, 0, 1}, 2, OutlineRenderMode::All);
    // Two indices were handed out before the load, first and first + 1, so the next is first + 2.
    // Not restarting the count keeps an old handle from matching a new outline.
    EXPECT_EQ(next.Index, first.Index + 2);

    target->SetActive(false);
    EXPECT_TRUE(Drawn().empty()) << "an inactive target is skipped but stays registered";
    target->SetActive(true);
    EXPECT_EQ(Drawn().size(), 1u);
    // The pointer is dead from here on, and TearDown does not touch it.
    engine::Object::DestroyImmediate(target);
    EXPECT_TRUE(Drawn().empty());
    // Drawing skips the destroyed target, but its entry stays in the list, just as for an inactive
    // one.
    EXPECT_EQ(module->Entities().size(), 1u);
}
