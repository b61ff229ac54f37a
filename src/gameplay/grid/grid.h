#pragma once
// The level's floor: rect or hex cells laid out from a grid layout, and what stands on them.
#include <map>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "core/data_containers/data.h"
#include "core/views/game_behaviour_base.h"
#include "core/vocabulary/enum_names.h"
#include "data/sheets/level_sheets.h"
#include "engine/math/math.h"

namespace tidewind {

class PrefabModule;
class Grid;
class CellBase;
class CellElementBase;

enum class GridType : int { Rect = 0, Hex = 1 };

enum class CellElementType : int {
    None = 0,
    Mesh = 1,
    Block = 10,
    Safe = 11,
    Rock = 12,
    Rk = Rock,
    Hidden = 13,
    H = Hidden,
    Crate = 14,
    Cr = Crate,
    Ice = 15,
    Key = 16,
    Tower = 17,
    Twr = Tower,
};
TIDEWIND_ENUM_NAMES(CellElementType, {CellElementType::None, "None"}, {CellElementType::Mesh, "Mesh"},
                    {CellElementType::Block, "Block"}, {CellElementType::Safe, "Safe"},
                    {CellElementType::Rock, "Rock"}, {CellElementType::Hidden, "Hidden"},
                    {CellElementType::Crate, "Crate"}, {CellElementType::Ice, "Ice"},
                    {CellElementType::Key, "Key"}, {CellElementType::Tower, "Tower"},
                    {CellElementType::Rk, "Rk"}, {CellElementType::H, "H"}, {CellElementType::Cr, "Cr"},
                    {CellElementType::Twr, "Twr"})

class GridConfig : public Data {
public:
    GridType Type = GridType::Rect;
    engine::GameObject* GridPrefab = nullptr;
    engine::GameObject* CellPrefab = nullptr;
    float OuterRadius = 0.5f;
    engine::Vector2Int MinSize{0, 0};
    engine::Vector2Int MaxSize{100, 100};
    float InnerRadius() const { return Type == GridType::Hex ? OuterRadius * 0.8660254f : OuterRadius; }
};

class CellElements : public Data {
public:
    struct Entry {
        engine::GameObject* Prefab = nullptr;
    };
    // in the table's order
    std::vector<std::pair<CellElementType, Entry>> Collection;
    // the template's element, or nullptr when the type is absent
    CellElementBase* Get(CellElementType type) const;
};

class CellElementBase : public GameBehaviourBase {
public:
    void Inject(engine::IObjectResolver& resolver) override;

    CellElementType ElementType = CellElementType::None;
    int Priority = 0;
    engine::Vector3 Offset;
    engine::Vector2Int Size{1, 1};

    Grid* GetGrid() const { return _grid; }
    CellBase* Cell() const { return _cell; }
    const std::vector<CellBase*>& SizeCells() const { return _sizeCells; }
    const std::vector<CellBase*>& Cells() const { return _cells; }

    virtual bool IsCreateValueValid(const std::string& value) const {
        (void)value;
        return false;
    }
    virtual void OnCreate(const std::string& value) { (void)value; }
    void OnReturn() override;

    void SetGrid(Grid* grid) { _grid = grid; }
    void SetCell(CellBase* cell);
    void SetSizeCells(const std::vector<CellBase*>& cells);
    void ClearCells();
    engine::Vector3 GetLocalPositionAt(const CellBase& cell) const;
    engine::Vector3 GetWorldPositionAt(const CellBase& cell) const;
    engine::Vector3 GetSelfLocalPosition() const { return _cell ? GetLocalPositionAt(*_cell) : Offset; }
    engine::Vector3 GetSelfWorldPosition() const { return _cell ? GetWorldPositionAt(*_cell) : Offset; }

private:
    Grid* _grid = nullptr;
    CellBase* _cell = nullptr;
    std::vector<CellBase*> _sizeCells;
    std::vector<CellBase*> _cells;
};

// The floor tile.
class CellMesh : public CellElementBase {
public:
    bool IsCreateValueValid(const std::string& value) const override;
};

class CellBase : public GameBehaviourBase {
public:
    void Inject(engine::IObjectResolver& resolver) override;

    std::vector<CellElementBase*> Elements;
    engine::Vector2Int Coordinate;
    Grid* GetGrid() const { return _grid; }
    engine::Vector3 Size;
    engine::Vector3 CenterOffset;
    engine::Quaternion CenterRotation = engine::Quaternion::identity();

    void Initialize(Grid* grid, engine::Vector2Int coordinate, engine::Vector3 size, engine::Vector3 offset);
    void AddElement(CellElementBase* element, bool worldPositionStays);
    void AddSizeElement(CellElementBase* element);
    void RemoveElement(CellElementBase* element);
    // an all-zero rotation means none
    void SetRotation(engine::Quaternion rotation);

    template <class T>
    bool TryGetElement(T*& element) const {
        auto it = _elementByType.find(typeid(T));
        element = it == _elementByType.end() ? nullptr : static_cast<T*>(it->second);
        return element != nullptr;
    }
    template <class T>
    bool TryGetElement() const {
        T* e;
        return TryGetElement(e);
    }

    CellElementBase* TopElement() const { return Elements.empty() ? nullptr : Elements.front(); }
    engine::Vector3 CenterPosition() const;

    virtual const std::vector<CellBase*>& GetNeighbors() = 0;
    CellBase* GetNeighborAt(engine::Vector2Int offset) const;
    CellBase* GetNeighborAt(engine::Vector3Int offset) const {
        return GetNeighborAt(engine::Vector2Int{offset.x, offset.z});
    }

private:
    void Insert(CellElementBase* element);

    Grid* _grid = nullptr;
    std::unordered_map<std::type_index, CellElementBase*> _elementByType;
};

class RectCell : public CellBase {
public:
    static constexpr engine::Vector2Int NeighborDirections[4] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    const std::vector<CellBase*>& GetNeighbors() override;

private:
    std::vector<CellBase*> _neighborCells;
};

class HexCell : public CellBase {
public:
    // up-left, up, up-right, down-right, down, down-left
    static constexpr engine::Vector3Int AxialNeighborDirections[6] = {{-1, 1, 0}, {0, 1, -1}, {1, 0, -1},
                                                                      {1, -1, 0}, {0, -1, 1}, {-1, 0, 1}};
    const std::vector<CellBase*>& GetNeighbors() override;
    engine::Vector3Int ToAxialCoordinate() const;
    static engine::Vector2Int AxialToOffset(engine::Vector3Int axial);

private:
    std::vector<CellBase*> _neighborCells;
};

class CellDistanceComparer {
public:
    void SetReferencePosition(engine::Vector3 position) { _referencePosition = position; }
    // negative when left is nearer
    int Compare(const CellBase* left, const CellBase* right) const;

private:
    engine::Vector3 _referencePosition;
};

class Grid : public GameBehaviourBase {
public:
    enum class PivotType : int {
        TopLeft = 0,
        Top = 1,
        TopRight = 2,
        Left = 3,
        Center = 4,
        Right = 5,
        BottomLeft = 6,
        Bottom = 7,
        BottomRight = 8,
    };

    GridSheet::LayoutType LayoutType = GridSheet::LayoutType::A;
    PivotType Pivot = PivotType::BottomLeft;
    GridSheet::Layout Layout;
    engine::Vector2Int Size;
    engine::Bounds Bounds;
    static CellDistanceComparer DistanceComparer;

    // Set by the scene scope; a test may set them directly.
    std::shared_ptr<GridConfig> _config;
    std::shared_ptr<CellElements> _cellElements;
    std::shared_ptr<PrefabModule> _prefabModule;

    void Inject(engine::IObjectResolver& resolver) override;
    void Initialize(const GridSheet::Layout& layout);
    // Lays the grid so that its pivot point stands at `point`, turned by `rotation`: before the
    // build the build's own shift does it, after it the built floor moves along.
    void PlaceAt(engine::Vector3 point, engine::Quaternion rotation);
    void SetLayoutType(GridSheet::LayoutType layoutType) { LayoutType = layoutType; }
    engine::Vector2Int GetLayoutSize() const;
    engine::Vector3 CoordinateToWorldOffset(engine::Vector2Int coordinate) const;
    // the pivot point in the grid's own frame, for a floor W wide and D deep
    static engine::Vector3 PivotPoint(PivotType pivot, float width, float depth);

    CellBase* GetCellAt(engine::Vector2Int coordinate) const;
    const std::vector<CellBase*>& GetColumn(int column);
    const std::vector<CellBase*>& GetRow(int row);
    const std::vector<CellBase*>& GetCells() const { return _allCells; }
    CellBase* FindNearestCell(engine::Vector3 worldPosition, float maxDistance) const;
    // valid until this grid's next call
    const std::vector<CellBase*>& GetNearbyCells(engine::Vector3 worldPosition, float maxDistance);

    template <class T>
    void GetCellElements(std::vector<T*>& list) const {
        list.clear();
        for (auto* cell : _allCells)
            for (auto* e : cell->Elements)
                if (auto* t = dynamic_cast<T*>(e)) list.push_back(t);
    }

    void PopulateCellElements(const GridSheet::Layout& layout, std::optional<CellElementType> allowedType);
    void PopulateCellWithElement(CellBase* cell, const GridSheet::Cell& layoutCell,
                                 std::optional<CellElementType> allowedType);
    void InitializeCellElement(CellBase* cell, const GridSheet::Cell& layoutCell,
                               CellElementType elementType);

protected:
    void LateUpdate() override;

private:
    // the pivot point in the grid's frame once built
    std::optional<engine::Vector3> _pivotPoint;
    // the layout's text at a place inside both the layout and the clamped range
    const GridSheet::Cell* LayoutCellAt(const GridSheet::Layout& layout, int x, int y) const;

    std::vector<std::vector<CellBase*>> _cells;  // [column][row]
    std::vector<CellBase*> _allCells;
    std::map<int, std::vector<CellBase*>> _columnCells, _rowCells;
    std::vector<CellBase*> _tempCells;
};

// Builds every grid on its object from the level's grid row once it is created.
class GridContainer : public GameBehaviourBase {
public:
    std::shared_ptr<GridConfig> _config;
    std::shared_ptr<LevelSheetLevel> _level;

    void Inject(engine::IObjectResolver& resolver) override;
    void InitializeGrids(const std::vector<Grid*>& grids);
    const std::vector<Grid*>& GetGrids() const { return _grids; }

protected:
    void OnFirstFrame() override;

private:
    std::vector<Grid*> _grids;
};

// The floor is scenery: none of its views takes an entity of the level world, so laying it out
// never renumbers the carriers and blocks that the systems and the log know by entity.
void KeepOutOfLevelWorld(GameBehaviourBase& view);

// Component and data-asset types of the floor; once at start-up.
void RegisterGridComponents();

}  // namespace tidewind
