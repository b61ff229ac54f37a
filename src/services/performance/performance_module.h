#pragma once
#include "core/bootstrap/installer_base.h"
#include "core/quality/auto_quality_setter.h"
#include "engine/di/entry_points.h"

namespace tidewind {

// Decides the graphics tier once at start; the render scale that follows arrives with its own feature.
class PerformanceModule : public ModuleBase, public engine::IInitializable {
public:
    using Interfaces = engine::TypeList<engine::IInitializable>;
    void Initialize() override { AutoQualitySetter::DetectSetting(); }
};

}  // namespace tidewind
