#pragma once
#include "data/remote/remote_config_module.h"
#include "engine/di/container_builder.h"
#include "liveops/deeplink/deep_link_module.h"
#include "liveops/scheduler/live_ops_module.h"
#include "services/ads/ads_module.h"
#include "services/analytics/analytics_module.h"
#include "services/assets/asset_module.h"
#include "services/audio/audio_module.h"
#include "services/debug/editor_helper_module.h"
#include "services/economy/economy_module.h"
#include "services/haptics/haptic_module.h"
#include "services/interaction/interaction_module.h"
#include "services/lives/life_module.h"
#include "services/notifications/notification_module.h"
#include "services/outline/outline_module.h"
#include "services/performance/performance_module.h"
#include "services/pools/prefab_module.h"
#include "services/purchasing/purchasing_module.h"
#include "services/scenes/scene_module.h"
#include "services/settings/settings_module.h"
#include "services/time/time_module.h"
#include "services/tutorial/tutorial_module.h"

namespace tidewind {

// The service modules in registration order; the container runs their steps in it.
using Modules = engine::TypeList<AssetModule, AudioModule, DeepLinkModule, EconomyModule, EditorHelperModule,
                                 HapticModule, InteractionModule, PerformanceModule, PrefabModule, SceneModule,
                                 SettingsModule, TimeModule, TutorialModule, AdsModule, AnalyticsModule, LifeModule,
                                 LiveOpsModule, PurchasingModule, NotificationModule, OutlineModule,
                                 RemoteConfigModule>;

}  // namespace tidewind
