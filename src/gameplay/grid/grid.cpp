/*
 * Builds rectangular and hexagonal boards out of level layouts and answers queries about their
 * cells. On the first frame the container looks up a layout for each grid below it, and the grid
 * then creates its cells, fills them with pooled elements and shifts itself so that its pivot
 * lands where it stood. Cells and elements point at each other, so placing, moving or pooling an
 * element has to update both sides. Neighbour, column and row lists are built on first request and
 * kept, so they are meant to be read after the cells exist.
 */
#include "gameplay/grid/grid.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/di/lifetime_scope.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "services/pools/prefab_module.h"

namespace tidewind {

using engine::Vector2Int;
using engine::Vector3;
using engine::Vector3Int;

namespace {
// x / 2 rounded toward zero, as the hex columns are shifted
int Half(int x) {
    return x / 2;
}
}  // namespace

// One comparer serves all grids, so its reference position has to be set right before each sort.
CellDistanceComparer Grid::DistanceComparer;

// --- elements -----------------------------------------------------------------------------------

CellElementBase* CellElements::Get(CellElementType type) const {
    // The first entry with the type decides. An entry without a prefab, or whose prefab has no
    // element component, gives null just as an unlisted type does.
    for (const auto& [t, entry] : Collection)
        if (t == type) return entry.Prefab ? entry.Prefab->GetComponent<CellElementBase>() : nullptr;
    return nullptr;
}

// The Inject methods here call this after the base Inject, so a World set by the base does not
// survive.
void KeepOutOfLevelWorld(GameBehaviourBase& view) {
    view.World.reset();
}

void CellElementBase::Inject(engine::IObjectResolver& resolver) {
    GameBehaviourBase::Inject(resolver);
    KeepOutOfLevelWorld(*this);
}

// An element going back to the pool must leave its cells, or they would keep pointing at an object
// that may be rented again elsewhere.
void CellElementBase::OnReturn() {
    GameBehaviourBase::OnReturn();
    ClearCells();
}

void CellElementBase::ClearCells() {
    // RemoveElement changes the cell's own records and not this element's lists, so looping over
    // _sizeCells while removing is sound.
    if (_cell) _cell->RemoveElement(this);
    _cell = nullptr;
    for (auto* c : _sizeCells) c->RemoveElement(this);
    _sizeCells.clear();
    _cells.clear();
}

// Appends without clearing what was there, so ClearCells has to run first, as AddElement does.
void CellElementBase::SetCell(CellBase* cell) {
    _cells.push_back(cell);
    _cell = cell;
}

// Expects the covered cells without the anchor. _cells then holds the anchor followed by the
// others, while _sizeCells holds just the others.
void CellElementBase::SetSizeCells(const std::vector<CellBase*>& cells) {
    _cells.insert(_cells.end(), cells.begin(), cells.end());
    _sizeCells.insert(_sizeCells.end(), cells.begin(), cells.end());
}

Vector3 CellElementBase::GetLocalPositionAt(const CellBase& cell) const {
    // The offset is turned by the element's rotation first and the cell's CenterRotation second;
    // an element without a transform counts as unrotated.
    auto rotation =
        cell.CenterRotation * (transform() ? transform()->rotation() : engine::Quaternion::identity());
    return cell.CenterOffset + rotation * Offset;
}

Vector3 CellElementBase::GetWorldPositionAt(const CellBase& cell) const {
    auto rotation =
        cell.CenterRotation * (transform() ? transform()->rotation() : engine::Quaternion::identity());
    return cell.transform()->position() + cell.CenterOffset + rotation * Offset;
}

bool CellMesh::IsCreateValueValid(const std::string& value) const {
    // A hyphen anywhere refuses the value, so "a-b" fails too, whereas the grid leaves out a cell
    // only when its whole text is "-".
    return value.find('-') == std::string::npos;
}

// --- cells --------------------------------------------------------------------------------------

void CellBase::Inject(engine::IObjectResolver& resolver) {
    GameBehaviourBase::Inject(resolver);
    KeepOutOfLevelWorld(*this);
}

void CellBase::Initialize(Grid* grid, Vector2Int coordinate, Vector3 size, Vector3 offset) {
    _grid = grid;
    Coordinate = coordinate;
    Size = size;
    CenterOffset = offset;
}

void CellBase::SetRotation(engine::Quaternion rotation) {
    // An all-zero quaternion is no rotation and would collapse the offsets multiplied by it to
    // zero, so it is taken as identity.
    bool zero = rotation.x == 0 && rotation.y == 0 && rotation.z == 0 && rotation.w == 0;
    CenterRotation = zero ? engine::Quaternion::identity() : rotation;
}

void CellBase::Insert(CellElementBase* element) {
    Elements.push_back(element);
    // Highest priority comes first, and the stable sort keeps elements of equal priority in the
    // order they arrived.
    std::stable_sort(
        Elements.begin(), Elements.end(),
        [](const CellElementBase* a, const CellElementBase* b) { return a->Priority > b->Priority; });
    // The key is the runtime type, so a later element of the same type takes over the entry while
    // both stay in Elements.
    _elementByType[typeid(*element)] = element;
}

void CellBase::AddElement(CellElementBase* element, bool worldPositionStays) {
    // Adding an element that this cell already lists changes nothing, not even its position.
    if (!element || std::find(Elements.begin(), Elements.end(), element) != Elements.end()) return;
    if (element->Size.x == 0 || element->Size.y == 0) return;
    // The footprint grows from this cell towards higher x and y: size 2 by 3 at (1, 1) reaches (2,
    // 3). Coordinates outside the grid or on a hole are dropped, so an element may hang over the
    // edge.
    std::vector<CellBase*> covered;
    for (int i = 0; i < element->Size.x; ++i)
        for (int j = 0; j < element->Size.y; ++j)
            if (auto* c = _grid ? _grid->GetCellAt({Coordinate.x + i, Coordinate.y + j}) : nullptr)
                covered.push_back(c);
    // The old cells are released before the new ones are recorded; done later, this would wipe the
    // new links as well.
    element->ClearCells();
    Insert(element);
    element->SetGrid(_grid);
    element->SetCell(this);
    // This cell already took the element through Insert, so it leaves the list to avoid being
    // registered twice.
    std::erase(covered, this);
    element->SetSizeCells(covered);
    for (auto* c : covered) c->AddSizeElement(element);
    if (auto* t = element->transform()) {
        t->SetParent(transform(), worldPositionStays);
        if (!worldPositionStays) t->SetLocalPosition(element->GetLocalPositionAt(*this));
    }
}

void CellBase::AddSizeElement(CellElementBase* element) {
    Insert(element);
}

void CellBase::RemoveElement(CellElementBase* element) {
    auto it = std::find(Elements.begin(), Elements.end(), element);
    // An element that is not listed is ignored, so the type entry of another one stays untouched.
    if (it == Elements.end()) return;
    Elements.erase(it);
    _elementByType.erase(typeid(*element));
}

Vector3 CellBase::CenterPosition() const {
    return transform()->position() + transform()->rotation() * CenterOffset;
}

CellBase* CellBase::GetNeighborAt(Vector2Int offset) const {
    // Null stands for no grid, a coordinate outside it or a hole in the layout.
    return _grid ? _grid->GetCellAt({Coordinate.x + offset.x, Coordinate.y + offset.y}) : nullptr;
}

const std::vector<CellBase*>& RectCell::GetNeighbors() {
    // An empty list doubles as "not searched yet", so a cell without neighbours searches again on
    // each call. Missing neighbours are left out, so an index in the list does not tell the
    // direction.
    if (!_neighborCells.empty()) return _neighborCells;
    for (auto d : NeighborDirections)
        if (auto* c = GetNeighborAt(d)) _neighborCells.push_back(c);
    return _neighborCells;
}

Vector3Int HexCell::ToAxialCoordinate() const {
    // The three parts sum to zero. Offset (3, 2) has t = 1 and becomes (3, 1, -4); AxialToOffset
    // turns that back into (3, 1 + 1) = (3, 2).
    int t = Half(Coordinate.x);
    return {Coordinate.x, Coordinate.y - t, -(Coordinate.x + Coordinate.y - t)};
}

Vector2Int HexCell::AxialToOffset(Vector3Int axial) {
    return {axial.x, axial.y + Half(axial.x)};
}

const std::vector<CellBase*>& HexCell::GetNeighbors() {
    if (!_neighborCells.empty()) return _neighborCells;
    // Steps are taken in axial space because there they are the same for every column, while in
    // offset coordinates they differ between odd and even columns.
    auto axial = ToAxialCoordinate();
    for (auto d : AxialNeighborDirections) {
        auto at = AxialToOffset({axial.x + d.x, axial.y + d.y, axial.z + d.z});
        if (auto* c = GetGrid() ? GetGrid()->GetCellAt(at) : nullptr) _neighborCells.push_back(c);
    }
    return _neighborCells;
}

int CellDistanceComparer::Compare(const CellBase* left, const CellBase* right) const {
    float l = Vector3::Distance(left->CenterPosition(), _referencePosition);
    float r = Vector3::Distance(right->CenterPosition(), _referencePosition);
    return l < r ? -1 : (l > r ? 1 : 0);
}

// --- grid ---------------------------------------------------------------------------------------

void Grid::Inject(engine::IObjectResolver& resolver) {
    GameBehaviourBase::Inject(resolver);
    KeepOutOfLevelWorld(*this);
    // These may come back null: the container skips a grid without a config, and element creation
    // checks the other two.
    _config = resolver.TryResolve<GridConfig>();
    _cellElements = resolver.TryResolve<CellElements>();
    _prefabModule = resolver.TryResolve<PrefabModule>();
}

// Limits the range that is walked, not Size itself. A layout of 3 columns with a minimum of 5 is
// walked to x = 4, and columns past the maximum are never built.
Vector2Int Grid::GetLayoutSize() const {
    auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); };
    return {clamp(Size.x, _config->MinSize.x, _config->MaxSize.x),
            clamp(Size.y, _config->MinSize.y, _config->MaxSize.y)};
}

const GridSheet::Cell* Grid::LayoutCellAt(const GridSheet::Layout& layout, int x, int y) const {
    // the clamped range may reach past a layout smaller than the minimum size
    if (x < 0 || x >= static_cast<int>(layout.Cells.size())) return nullptr;
    const auto& column = layout.Cells[x];
    if (y < 0 || y >= static_cast<int>(column.size())) return nullptr;
    return &column[y];
}

Vector3 Grid::CoordinateToWorldOffset(Vector2Int c) const {
    float r = _config->OuterRadius;
    if (_config->Type == GridType::Rect) return {2 * r * c.x, 0, 2 * r * c.y};
    // Odd columns sit half a cell further along z. For (3, 2) the factor is 1.5 + 2 - 1 = 2.5, for
    // (2, 2) it is 1 + 2 - 1 = 2.
    return {1.5f * r * c.x, 0, 2 * _config->InnerRadius() * (c.x / 2.0f + c.y - Half(c.x))};
}

// Measured from the grid's origin at the bottom left, with w along x and d along z.
Vector3 Grid::PivotPoint(PivotType pivot, float w, float d) {
    switch (pivot) {
        case PivotType::TopLeft:
            return {0, 0, d};
        case PivotType::Top:
            return {w / 2, 0, d};
        case PivotType::TopRight:
            return {w, 0, d};
        case PivotType::Left:
            return {0, 0, d / 2};
        case PivotType::Center:
            return {w / 2, 0, d / 2};
        case PivotType::Right:
            return {w, 0, d / 2};
        case PivotType::BottomLeft:
            return {0, 0, 0};
        case PivotType::Bottom:
            return {w / 2, 0, 0};
        case PivotType::BottomRight:
            return {w, 0, 0};
    }
    throw std::out_of_range("Grid pivot out of range");
}

void Grid::Initialize(const GridSheet::Layout& layout) {
    Layout = layout;
    int columns = static_cast<int>(layout.Cells.size());
    int rows = 0;
    for (const auto& column : layout.Cells) rows = std::max(rows, static_cast<int>(column.size()));
    Size = {columns, rows};
    // Columns may differ in length, so the table is as tall as the longest one and the gaps stay
    // null.
    _cells.assign(columns, std::vector<CellBase*>(rows, nullptr));
    _allCells.clear();
    _columnCells.clear();
    _rowCells.clear();

    float r = _config->OuterRadius, inner = _config->InnerRadius();
    auto n = GetLayoutSize();
    int highestColumn = 0, highestRow = 0;
    for (int x = 0; x < n.x; ++x)
        for (int y = 0; y < n.y; ++y) {
            const auto* text = LayoutCellAt(layout, x, y);
            if (!text || text->Data == "-") continue;
            auto* go = _config->CellPrefab ? engine::Instantiate(_config->CellPrefab, transform()) : nullptr;
            auto* cell = go ? go->GetComponent<CellBase>() : nullptr;
            if (!cell) {
                if (go) engine::Object::Destroy(go);
                // All cells share this template, so the build stops here, before elements, pivot
                // and bounds are set.
                engine::Log::Error("[Grid] The cell template has no cell");
                return;
            }
            go->SetName(fmt::format("Cell {} {}", x, y));
            _cells[x][y] = cell;
            // The transform marks the cell's low corner, and the offset (r, 0, inner) leads from
            // there to its centre.
            cell->Initialize(this, {x, y}, {2 * r, 2 * r, 2 * r}, {r, 0, inner});
            _allCells.push_back(cell);
            go->transform()->SetLocalPosition(CoordinateToWorldOffset({x, y}));
            highestColumn = std::max(highestColumn, x);
            highestRow = std::max(highestRow, y);
        }
    // Runs once all cells exist, since an element larger than one cell looks up the cells it
    // covers.
    PopulateCellElements(layout, std::nullopt);

    float w = 2 * r * (std::max(highestColumn, _config->MinSize.x) + 1);
    float d = 2 * inner * (std::max(highestRow, _config->MinSize.y) + 1);
    auto p = PivotPoint(Pivot, w, d);
    _pivotPoint = p;
    auto* t = transform();
    // Puts the pivot where the origin was. Unrotated at zero with a centre pivot, w = 10 and d =
    // 6, the grid moves to (-5, 0, -3) and its bounds are centred on zero again.
    t->SetPosition(t->position() - t->rotation() * p);
    Bounds.extents = {w / 2, 0, d / 2};
    Bounds.center = t->position() + t->rotation() * Bounds.extents;
}

void Grid::PlaceAt(Vector3 point, engine::Quaternion rotation) {
    auto* t = transform();
    t->SetRotation(rotation);
    // The stored pivot ends up on the point; before Initialize there is none, and the origin goes
    // there instead.
    t->SetPosition(_pivotPoint ? point - rotation * *_pivotPoint : point);
    Bounds.center = t->position() + rotation * Bounds.extents;
}

// Recomputes the centre each frame so that the bounds follow a grid moved or turned through its
// transform.
void Grid::LateUpdate() {
    auto* t = transform();
    Bounds.center = t->position() + t->rotation() * Bounds.extents;
}

void Grid::PopulateCellElements(const GridSheet::Layout& layout, std::optional<CellElementType> allowedType) {
    auto n = GetLayoutSize();
    for (int x = 0; x < n.x; ++x)
        for (int y = 0; y < n.y; ++y) {
            const auto* text = LayoutCellAt(layout, x, y);
            if (!text || text->Data == "-") continue;
            if (auto* cell = GetCellAt({x, y})) PopulateCellWithElement(cell, *text, allowedType);
        }
}

void Grid::PopulateCellWithElement(CellBase* cell, const GridSheet::Cell& layoutCell,
                                   std::optional<CellElementType> allowedType) {
    // With a type given only that one is tried; without one, each registered type gets a chance,
    // so one cell text can create several elements.
    if (allowedType) return InitializeCellElement(cell, layoutCell, *allowedType);
    if (!_cellElements) return;
    for (const auto& [type, entry] : _cellElements->Collection) InitializeCellElement(cell, layoutCell, type);
}

void Grid::InitializeCellElement(CellBase* cell, const GridSheet::Cell& layoutCell,
                                 CellElementType elementType) {
    auto* prefab = _cellElements ? _cellElements->Get(elementType) : nullptr;
    if (!prefab || !prefab->IsCreateValueValid(layoutCell.Data) || !_prefabModule) return;
    auto* go = _prefabModule->Rent(prefab->gameObject());
    auto* element = go ? go->GetComponent<CellElementBase>() : nullptr;
    if (!element) return;
    // The element joins its cell before OnCreate, so it can already reach its cell and grid while
    // reading the data.
    cell->AddElement(element, false);
    element->OnCreate(layoutCell.Data);
}

CellBase* Grid::GetCellAt(Vector2Int c) const {
    if (c.x < 0 || c.y < 0 || c.x >= Size.x || c.y >= Size.y) return nullptr;
    return _cells[c.x][c.y];
}

const std::vector<CellBase*>& Grid::GetColumn(int column) {
    // Lists are kept until the next Initialize, holes left out and y rising. A column outside the
    // grid gets an empty list.
    if (auto it = _columnCells.find(column); it != _columnCells.end()) return it->second;
    auto& list = _columnCells[column];
    for (int y = 0; y < Size.y; ++y)
        if (auto* c = GetCellAt({column, y})) list.push_back(c);
    return list;
}

const std::vector<CellBase*>& Grid::GetRow(int row) {
    if (auto it = _rowCells.find(row); it != _rowCells.end()) return it->second;
    auto& list = _rowCells[row];
    for (int x = 0; x < Size.x; ++x)
        if (auto* c = GetCellAt({x, row})) list.push_back(c);
    return list;
}

CellBase* Grid::FindNearestCell(Vector3 worldPosition, float maxDistance) const {
    float best = maxDistance;
    CellBase* result = nullptr;
    for (auto* cell : _allCells) {
        float d = Vector3::Distance(cell->CenterPosition(), worldPosition);
        // A cell exactly at maxDistance still counts, and of two equally near cells the later one
        // in _allCells wins. Null means none was in reach.
        if (d <= maxDistance && d <= best) {
            result = cell;
            best = d;
        }
    }
    return result;
}

// Returns a shared buffer, nearest first, which the next call overwrites; copy it to keep it.
// Cells at equal distance come in no fixed order.
const std::vector<CellBase*>& Grid::GetNearbyCells(Vector3 worldPosition, float maxDistance) {
    _tempCells.clear();
    for (auto* cell : _allCells)
        if (Vector3::Distance(cell->CenterPosition(), worldPosition) <= maxDistance)
            _tempCells.push_back(cell);
    DistanceComparer.SetReferencePosition(worldPosition);
    std::sort(_tempCells.begin(), _tempCells.end(),
              [](const CellBase* a, const CellBase* b) { return DistanceComparer.Compare(a, b) < 0; });
    return _tempCells;
}

// --- container ----------------------------------------------------------------------------------

void GridContainer::Inject(engine::IObjectResolver& resolver) {
    GameBehaviourBase::Inject(resolver);
    KeepOutOfLevelWorld(*this);
    _config = resolver.TryResolve<GridConfig>();
    _level = resolver.TryResolve<LevelSheetLevel>();
}

void GridContainer::OnFirstFrame() {
    std::vector<Grid*> grids;
    gameObject()->GetComponentsInChildren(false, grids);
    InitializeGrids(grids);
}

void GridContainer::InitializeGrids(const std::vector<Grid*>& grids) {
    for (auto* grid : grids) {
        const auto* layouts = _level && _level->Grids ? &*_level->Grids : nullptr;
        const auto* layout = layouts ? layouts->GetLayout(grid->LayoutType) : nullptr;
        // Initialize reads the config without checking it, so a grid lacking one must not get past
        // this point.
        if (!layout || !grid->_config) {
            // without its layout a grid has nothing to build
            engine::Log::Warning("[GridContainer] No layout {} for grid {}",
                                 static_cast<int>(grid->LayoutType), grid->gameObject()->name());
            continue;
        }
        grid->Initialize(GridSheet::Layout{*layout});
        _grids.push_back(grid);
    }
}

}  // namespace tidewind
