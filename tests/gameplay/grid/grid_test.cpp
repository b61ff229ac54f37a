/*
 * Builds small grids from text floor plans and checks cell positions, neighbour order, pivot
 * shifts, size limits, lookups and the elements lying on cells. A test first picks a cell type
 * with UseCells or loads a ready config, fills elements and prefabs if it wants tiles, then calls
 * Build, which hands those shared pointers to a new Grid and initializes it. Expectations read the
 * grid back through its cells. Engine state is process-wide, so the fixture resets it around each
 * test.
 */
#include "gameplay/grid/grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/bootstrap/scope_h.h"
#include "core/data_containers/data_assets.h"
#include "engine/log/log.h"
#include "engine/object/component_registry.h"
#include "engine/object/game_object.h"
#include "engine/render/engine_components.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "gameplay/level/scene_scope.h"
#include "services/pools/prefab_module.h"

using namespace tidewind;
using engine::Vector2Int;
using engine::Vector3;

namespace {

// A floor tile that covers more than one cell.
class WideTile : public CellMesh {};

struct GridTest : ::testing::Test {
    void SetUp() override {
        engine::FrameLoop::Main().Reset();
        engine::SceneManager::Reset();
        ScopeH::ResetCache();
        GameBehaviourBase::InstanceIDToEntity.clear();
        engine::RegisterEngineComponents();
        RegisterGameplayComponents();
        // SetUp runs again for each test in the process, so the name may already be registered by
        // an earlier one.
        if (!engine::ComponentRegistry::Find("WideTile"))
            engine::ComponentRegistry::Register<WideTile>("WideTile");
        config = std::make_shared<GridConfig>();
        // With this radius rect cells come out one unit wide, which the expected positions rely
        // on; hex columns stand 1.5 * 0.5 = 0.75 apart.
        config->OuterRadius = 0.5f;
    }
    void TearDown() override {
        engine::SceneManager::Reset();
        GameBehaviourBase::InstanceIDToEntity.clear();
        engine::FrameLoop::Main().Reset();
    }

    // Must run before Build, because Initialize works from the config's type and prefab. The
    // template stays in the scene beside the grid, switched off.
    template <class Cell>
    void UseCells(GridType type) {
        config->Type = type;
        auto* prefab = engine::GameObject::Create("Cell template");
        prefab->AddComponent<Cell>();
        prefab->SetActive(false);
        config->CellPrefab = prefab;
    }

    // rows given top row first, as a level author reads them; "-" is no cell
    static GridSheet::Layout LayoutOf(const std::vector<std::string>& rowsTopDown) {
        // Cells is indexed column first, with y = 0 at the bottom, so the text rows are flipped.
        // {"a-a", "aaa"} puts the dash at Cells[1][1].
        GridSheet::Layout layout;
        int rows = static_cast<int>(rowsTopDown.size());
        // The first row sets the width, so the other rows must be at least that long. No rows
        // gives an empty layout.
        int columns = rows ? static_cast<int>(rowsTopDown[0].size()) : 0;
        layout.Cells.assign(columns, std::vector<GridSheetCell>(rows));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) {
                char c = rowsTopDown[rows - 1 - y][x];
                layout.Cells[x][y].Data = c == '-' ? "-" : std::string(1, c);
            }
        return layout;
    }

    // Position, pivot and shared pointers are all set before Initialize, which takes nothing but
    // the layout. Changing the fixture's pointers afterwards does not reach a grid already built.
    Grid* Build(const GridSheet::Layout& layout, Grid::PivotType pivot = Grid::PivotType::BottomLeft,
                Vector3 at = {}) {
        auto* go = engine::GameObject::Create("Grid");
        go->transform()->SetPosition(at);
        auto* grid = go->AddComponent<Grid>();
        grid->Pivot = pivot;
        grid->_config = config;
        grid->_cellElements = elements;
        grid->_prefabModule = prefabs;
        grid->Initialize(layout);
        return grid;
    }

    // Keeps the order of the cells, so comparing two results checks sequence as well as content.
    // The list must hold no null pointers.
    static std::vector<Vector2Int> Coordinates(const std::vector<CellBase*>& cells) {
        std::vector<Vector2Int> out;
        for (auto* c : cells) out.push_back(c->Coordinate);
        return out;
    }

    std::shared_ptr<GridConfig> config;
    // Null unless a test fills it before Build; the grid then gets its cells but no floor tiles
    // from it.
    std::shared_ptr<CellElements> elements;
    std::shared_ptr<PrefabModule> prefabs;
};

void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

}  // namespace

// Directions that leave the grid or meet a hole are dropped and the rest close up. For (1, 0), up
// is the hole and down is outside, leaving right (2, 0) and left (0, 0).
TEST_F(GridTest, RectNeighboursFollowUpDownRightLeftAndSkipHoles) {
    UseCells<RectCell>(GridType::Rect);
    auto* grid = Build(LayoutOf({"aaa", "a-a", "aaa"}));
    struct Case {
        Vector2Int cell;
        std::vector<Vector2Int> neighbours;
    };
    const Case cases[] = {
        {{0, 0}, {{0, 1}, {1, 0}}},
        {{1, 0}, {{2, 0}, {0, 0}}},  // (1, 1) is a hole
        {{0, 1}, {{0, 2}, {0, 0}}},
        {{2, 2}, {{2, 1}, {1, 2}}},
    };
    for (const auto& c : cases) {
        auto* cell = grid->GetCellAt(c.cell);
        // A fatal check, since the next lines dereference the cell.
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(Coordinates(cell->GetNeighbors()), c.neighbours) << c.cell.x << "," << c.cell.y;
        // the second call answers from the cache
        EXPECT_EQ(Coordinates(cell->GetNeighbors()), c.neighbours);
    }
    EXPECT_EQ(grid->GetCellAt({1, 1}), nullptr);
    EXPECT_EQ(grid->GetCells().size(), 8u);
    // The grid lies in the XZ plane: column goes to x and row goes to z.
    ExpectNear(grid->GetCellAt({2, 1})->transform()->localPosition(), {2, 0, 1});
}

TEST_F(GridTest, HexCellsSitOnShiftedColumnsAndListSixNeighboursInOrder) {
    UseCells<HexCell>(GridType::Hex);
    auto* grid = Build(LayoutOf({"aaaa", "aaaa", "aaaa"}));
    float r = config->OuterRadius;
    // Odd columns are pushed up by half a cell height: with r = 0.5, cell (1, 0) sits at about
    // (0.75, 0, 0.433), while even column 2 is back at z = 0.
    ExpectNear(grid->GetCellAt({1, 0})->transform()->localPosition(), {1.5f * r, 0, std::sqrt(3.0f) * r / 2});
    ExpectNear(grid->GetCellAt({2, 0})->transform()->localPosition(), {3 * r, 0, 0});
    struct Case {
        Vector2Int cell;
        std::vector<Vector2Int> neighbours;
    };
    // Order is up-left, up, up-right, down-right, down, down-left. An odd column touches rows y
    // and y + 1 on either side, an even one rows y - 1 and y; so (1, 1) starts at (0, 2) but (2,
    // 1) starts at (1, 1).
    const Case cases[] = {
        {{1, 0}, {{0, 1}, {1, 1}, {2, 1}, {2, 0}, {0, 0}}},
        {{2, 0}, {{1, 0}, {2, 1}, {3, 0}}},
        {{1, 1}, {{0, 2}, {1, 2}, {2, 2}, {2, 1}, {1, 0}, {0, 1}}},
        {{2, 1}, {{1, 1}, {2, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}}},
    };
    for (const auto& c : cases) {
        auto* cell = grid->GetCellAt(c.cell);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(Coordinates(cell->GetNeighbors()), c.neighbours) << c.cell.x << "," << c.cell.y;
    }
    auto axial = static_cast<HexCell*>(grid->GetCellAt({3, 2}))->ToAxialCoordinate();
    // The three parts add up to zero. Offset (3, 2) keeps column 3, its row loses 3 / 2 = 1 to
    // become 1, and the last part is -(3 + 1) = -4.
    EXPECT_EQ(axial, (engine::Vector3Int{3, 1, -4}));
    EXPECT_EQ(HexCell::AxialToOffset(axial), (Vector2Int{3, 2}));
}

TEST_F(GridTest, PivotPlacesTheFloorAroundTheGridsPosition) {
    UseCells<RectCell>(GridType::Rect);
    const float w = 3, d = 2;  // three columns, two rows of unit cells
    using P = Grid::PivotType;
    struct Case {
        P pivot;
        Vector3 point;
    };
    // Points are measured from the bottom left corner of the floor.
    const Case cases[] = {
        {P::TopLeft, {0, 0, d}},    {P::Top, {w / 2, 0, d}},        {P::TopRight, {w, 0, d}},
        {P::Left, {0, 0, d / 2}},   {P::Center, {w / 2, 0, d / 2}}, {P::Right, {w, 0, d / 2}},
        {P::BottomLeft, {0, 0, 0}}, {P::Bottom, {w / 2, 0, 0}},     {P::BottomRight, {w, 0, 0}},
    };
    const Vector3 at{10, 0, 20};
    for (const auto& c : cases) {
        ExpectNear(Grid::PivotPoint(c.pivot, w, d), c.point);
        auto* grid = Build(LayoutOf({"aaa", "aaa"}), c.pivot, at);
        // The grid moves back by the pivot point, so that point lands on the requested position.
        // Center gives (10, 0, 20) - (1.5, 0, 1) = (8.5, 0, 19), and the bounds are then centred
        // on (10, 0, 20).
        ExpectNear(grid->transform()->position(), at - c.point);
        ExpectNear(grid->Bounds.extents, {w / 2, 0, d / 2});
        ExpectNear(grid->Bounds.center, at - c.point + Vector3{w / 2, 0, d / 2});
    }
    // A value outside the enum throws rather than falling back to some corner.
    EXPECT_THROW(Grid::PivotPoint(static_cast<P>(9), w, d), std::out_of_range);
}

TEST_F(GridTest, ALayoutSmallerThanTheMinimumSizeIsReadOnlyWhereItExists) {
    UseCells<RectCell>(GridType::Rect);
    config->MinSize = {4, 3};
    // two columns of one row: the clamped range reaches far past the layout
    auto* grid = Build(LayoutOf({"aa"}), Grid::PivotType::BottomLeft);
    EXPECT_EQ(grid->GetCells().size(), 2u);
    EXPECT_EQ(grid->GetCellAt({3, 2}), nullptr);
    // the minimum still widens the floor, counted as an index
    ExpectNear(grid->Bounds.extents, {2.5f, 0, 2});

    config->MinSize = {0, 0};
    config->MaxSize = {2, 100};
    auto* clipped = Build(LayoutOf({"aaaa"}));
    // Size keeps the layout's own 4 by 1 although the maximum lets only two columns be created, so
    // code walking Size must expect null from GetCellAt.
    EXPECT_EQ(clipped->Size, (Vector2Int{4, 1}));
    EXPECT_EQ(clipped->GetCells().size(), 2u);
    EXPECT_EQ(clipped->GetCellAt({2, 0}), nullptr);
}

TEST_F(GridTest, LookupsByRowColumnAndDistance) {
    UseCells<RectCell>(GridType::Rect);
    auto* grid = Build(LayoutOf({"a-a", "aaa"}));
    EXPECT_EQ(Coordinates(grid->GetColumn(1)), (std::vector<Vector2Int>{{1, 0}}));
    EXPECT_EQ(Coordinates(grid->GetRow(1)), (std::vector<Vector2Int>{{0, 1}, {2, 1}}));
    EXPECT_TRUE(grid->GetRow(7).empty());
    // (0,0) and (1,0) centres are equally far from x = 1: the later one wins
    EXPECT_EQ(grid->FindNearestCell({1, 0, 0.5f}, 5)->Coordinate, (Vector2Int{1, 0}));
    // The second argument limits the distance: the closest centre, (2.5, 0, 1.5), is about 11.3
    // away, well beyond 1.
    EXPECT_EQ(grid->FindNearestCell({10, 0, 10}, 1), nullptr);
    auto nearby = Coordinates(grid->GetNearbyCells({0.5f, 0, 0.5f}, 1.5f));
    // Centres within 1.5 are (0, 0) at distance 0, then (1, 0) and (0, 1) at distance 1. The hole
    // at (1, 1) would have been about 1.41 away. The order of the two ties is left unchecked.
    ASSERT_EQ(nearby.size(), 3u);
    EXPECT_EQ(nearby[0], (Vector2Int{0, 0}));
}

TEST_F(GridTest, FloorTilesGoOnlyWhereTheTextHasNoDash) {
    UseCells<RectCell>(GridType::Rect);
    prefabs = std::make_shared<PrefabModule>();
    auto* tile = engine::GameObject::Create("Tile template");
    tile->AddComponent<CellMesh>();
    tile->SetActive(false);
    elements = std::make_shared<CellElements>();
    elements->Collection.push_back({CellElementType::Mesh, {tile}});
    auto layout = LayoutOf({"aa"});
    // Text that merely contains a dash still makes a cell, unlike a lone "-", but that cell gets
    // no floor tile.
    layout.Cells[1][0].Data = "2-1";
    auto* grid = Build(layout);
    ASSERT_EQ(grid->GetCells().size(), 2u);
    EXPECT_TRUE(grid->GetCellAt({0, 0})->TryGetElement<CellMesh>());
    EXPECT_FALSE(grid->GetCellAt({1, 0})->TryGetElement<CellMesh>());
    std::vector<CellMesh*> meshes;
    grid->GetCellElements(meshes);
    EXPECT_EQ(meshes.size(), 1u);
}

TEST_F(GridTest, ATwoByTwoElementCoversFourCellsAndLeavesAllFourOnReturn) {
    UseCells<RectCell>(GridType::Rect);
    prefabs = std::make_shared<PrefabModule>();
    // No element collection is set, so the cells start empty and the counts below see nothing but
    // the wide tile.
    auto* grid = Build(LayoutOf({"aaa", "aaa", "aaa"}));
    auto* original = engine::GameObject::Create("Wide template");
    original->AddComponent<WideTile>()->Size = {2, 2};
    original->SetActive(false);
    auto* element = prefabs->Rent(original)->GetComponent<WideTile>();
    ASSERT_NE(element, nullptr);

    auto* origin = grid->GetCellAt({0, 0});
    origin->AddElement(element, false);
    origin->AddElement(element, false);  // a second time changes nothing
    // The element spreads up and right from the cell it was added to.
    const Vector2Int covered[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (auto c : covered) {
        auto& list = grid->GetCellAt(c)->Elements;
        EXPECT_EQ(std::count(list.begin(), list.end(), element), 1) << c.x << "," << c.y;
        EXPECT_TRUE(grid->GetCellAt(c)->TryGetElement<WideTile>());
        EXPECT_FALSE(grid->GetCellAt(c)->TryGetElement<CellMesh>()) << "the exact class only";
    }
    EXPECT_TRUE(grid->GetCellAt({2, 0})->Elements.empty());
    EXPECT_EQ(element->Cell(), origin);
    // SizeCells leaves out the origin cell, Cells includes it.
    EXPECT_EQ(element->SizeCells().size(), 3u);
    EXPECT_EQ(element->Cells().size(), 4u);
    std::vector<WideTile*> listed;
    grid->GetCellElements(listed);
    // Elements are gathered cell by cell, so one 2 by 2 element is listed four times; callers that
    // need it once must remove duplicates.
    EXPECT_EQ(listed.size(), 4u);

    // Returning the object to the pool detaches it from all its cells but does not destroy it, so
    // element can still be read below.
    prefabs->Return(element->gameObject());
    for (auto c : covered) EXPECT_TRUE(grid->GetCellAt(c)->Elements.empty()) << c.x << "," << c.y;
    EXPECT_EQ(element->Cell(), nullptr);
    EXPECT_TRUE(element->Cells().empty());

    auto* flat = engine::GameObject::Create("Flat")->AddComponent<WideTile>();
    // A zero in either dimension covers 0 * 2 = 0 cells, so not even the origin lists the element.
    flat->Size = {0, 2};
    origin->AddElement(flat, false);
    EXPECT_TRUE(origin->Elements.empty());
}

TEST_F(GridTest, AnAllZeroCentreRotationLeavesOffsetsUnturned) {
    UseCells<RectCell>(GridType::Rect);
    auto* grid = Build(LayoutOf({"a"}));
    auto* cell = grid->GetCellAt({0, 0});
    auto* element = engine::GameObject::Create("Tile")->AddComponent<CellMesh>();
    element->Offset = {0.1f, 0.2f, 0.3f};
    // Four zeros are not a valid rotation, yet must act like no rotation. It is set before
    // AddElement so that it is in force when the element is placed.
    cell->SetRotation({0, 0, 0, 0});
    cell->AddElement(element, false);
    ExpectNear(element->transform()->localPosition(), cell->CenterOffset + element->Offset);
    ExpectNear(element->GetSelfWorldPosition(),
               cell->transform()->position() + cell->CenterOffset + element->Offset);
}

TEST_F(GridTest, ShippedAssetsLayAFloorTileOnEveryCell) {
    engine::LogCapture log;
    // The capture is already running and the cache is emptied, so the assets are read afresh and
    // warnings from loading are caught.
    DataAssets::ResetCache();
    // Replaces the fixture's config, cell prefab included, which is why UseCells is not called
    // here.
    config = DataAssets::Load<GridConfig>("Data/GridConfig");
    elements = DataAssets::Load<CellElements>("Data/CellElements");
    ASSERT_TRUE(config && elements);
    ASSERT_NE(config->CellPrefab, nullptr);
    EXPECT_NE(config->CellPrefab->GetComponent<RectCell>(), nullptr);
    auto* tile = dynamic_cast<CellMesh*>(elements->Get(CellElementType::Mesh));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->Size, (Vector2Int{1, 1}));
    // A type with no entry in the collection gives null, not an error.
    EXPECT_EQ(elements->Get(CellElementType::Rock), nullptr);
    prefabs = std::make_shared<PrefabModule>();
    auto* grid = Build(LayoutOf({"a-", "aa"}), Grid::PivotType::Center);
    std::vector<CellMesh*> tiles;
    grid->GetCellElements(tiles);
    EXPECT_EQ(tiles.size(), 3u);
    // The first tile listed belongs to cell (0, 0); its world position already includes the shift
    // from the Center pivot.
    ExpectNear(tiles[0]->transform()->position(), grid->GetCellAt({0, 0})->CenterPosition() + tile->Offset);
    EXPECT_FALSE(log.Contains(engine::LogLevel::Warning, "")) << "the assets read cleanly";
    DataAssets::ResetCache();
}
