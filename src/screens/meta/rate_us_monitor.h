#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/views/fresh_on_copy.h"
#include "engine/async/task.h"
#include "platform/web/web_form.h"
#include "services/analytics/analytics_provider.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

class RateUsForm;
namespace engine {
class Button;
class Image;
}  // namespace engine

// The star-rating popup. Four or five stars lead to the store page; one to three stars with a
// comment are posted to the rating form.
class RateUsMonitor : public MonitorBase {
public:
    struct PostArgs {
        std::string Rate, Description, Platform, AppVersion, AppBuildNo, DeviceGUID, Device, Country;
    };

    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void OnActivated() override;

    void Show(std::function<void(bool)> rated, std::function<void()> nativeStoreCallback);

    void StarClick(int rating);
    void Rate();
    int Rating() const { return _rating; }
    const std::vector<engine::Handle<engine::Image>>& StarImages() const { return _starImages; }
    PostArgs CollectArgs();
    platform::WebForm BuildForm(const PostArgs& args) const;

private:
    void Close();
    engine::Task<> Post(PostArgs args, std::function<void(bool)> rated);
    void Report(const std::function<void(bool)>& rated, bool answer);

    std::shared_ptr<RateUsForm> _form;
    std::vector<engine::Handle<engine::Button>> _starButtons;
    std::vector<engine::Handle<engine::Image>> _starImages;
    int _rating = 0;
    std::function<void(bool)> _rated;
    std::function<void()> _storeCallback;
};

// What the analytics facade opens: the rating popup of the screen layer.
class RateUsPopup : public IRateUsPopup {
public:
    explicit RateUsPopup(engine::IObjectResolver& resolver) : _resolver(resolver) {}
    void Show(std::function<void(bool)> rated, std::function<void()> storeReview) override;

private:
    engine::IObjectResolver& _resolver;
};

}  // namespace tidewind
