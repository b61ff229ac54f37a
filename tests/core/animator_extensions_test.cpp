/*
 * Checks that an animator's parameter values survive being copied to another animator. The path is
 * to snapshot the source, copy its setup to the target, then write the snapshot into the target.
 * The copy alone leaves the controller's defaults in place, so the snapshot has to be restored
 * after it. Without a list or a controller, both snapshot functions return false.
 */
#include "core/util/animator_extensions.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace tidewind;
using namespace tidewind::engine;
namespace UX = tidewind::Util::Extensions;
using Util::AnimatorRuntimeParameter;
using Kind = AnimatorControllerParameterType;

namespace {
// One parameter of each kind, in the order the snapshot test indexes them. Speed gets a default
// other than zero so that a rebind to defaults can be told from a cleared value.
std::shared_ptr<RuntimeAnimatorController> Controller() {
    auto c = std::make_shared<RuntimeAnimatorController>();
    c->name = "Carrier";
    c->parameters = {
        {"Speed", Kind::Float}, {"Lane", Kind::Int}, {"Open", Kind::Bool}, {"Pop", Kind::Trigger}};
    c->parameters[0].defaultFloat = 1.5f;
    return c;
}
}  // namespace

TEST(AnimatorExtensionsTest, SnapshotCarriesValuesOverToACopiedAnimator) {
    Animator source;
    source.applyRootMotion = true;
    source.avatar = std::make_shared<Avatar>(Avatar{"Rig"});
    source.SetRuntimeAnimatorController(Controller());
    EXPECT_EQ(source.GetFloat("Speed"), 1.5f);  // the controller's default
    source.SetFloat("Speed", 2.5f);
    source.SetInteger("Lane", 3);
    source.SetBool("Open", true);
    source.SetTrigger("Pop");

    std::vector<AnimatorRuntimeParameter> snapshot;
    ASSERT_TRUE(UX::TryGetRuntimeParameterValues(source, &snapshot));
    ASSERT_EQ(snapshot.size(), 4u);
    const Kind kinds[] = {Kind::Float, Kind::Int, Kind::Bool, Kind::Trigger};
    for (size_t i = 0; i < snapshot.size(); ++i) {
        EXPECT_EQ(snapshot[i].Type, kinds[i]);
        EXPECT_EQ(snapshot[i].NameHash, source.parameters()[i].nameHash);
    }
    EXPECT_EQ(snapshot[0].FloatValue, 2.5f);
    EXPECT_EQ(snapshot[1].IntValue, 3);
    EXPECT_TRUE(snapshot[2].BoolValue);
    EXPECT_FALSE(snapshot[3].BoolValue);  // a trigger keeps no value
    // A float entry leaves its integer field at zero.
    EXPECT_EQ(snapshot[0].IntValue, 0);

    Animator target;
    // This 9.0 must give way to the default 1.5 during the copy, not to the source's current 2.5.
    target.SetFloat("Speed", 9.0f);
    UX::CopyFrom(target, source);
    EXPECT_TRUE(target.applyRootMotion);
    EXPECT_EQ(target.avatar, source.avatar);
    EXPECT_EQ(target.runtimeAnimatorController(), source.runtimeAnimatorController());
    EXPECT_EQ(target.GetFloat("Speed"), 1.5f);  // rebound to the defaults

    ASSERT_TRUE(UX::SetRuntimeParameterValues(target, &snapshot));
    EXPECT_EQ(target.GetFloat("Speed"), 2.5f);
    EXPECT_EQ(target.GetInteger("Lane"), 3);
    EXPECT_TRUE(target.GetBool("Open"));
    EXPECT_FALSE(target.GetTrigger("Pop"));  // skipped
}

TEST(AnimatorExtensionsTest, MissingListOrControllerAndUnknownKinds) {
    Animator bare;
    std::vector<AnimatorRuntimeParameter> list;
    EXPECT_FALSE(UX::TryGetRuntimeParameterValues(bare, &list));
    EXPECT_FALSE(UX::SetRuntimeParameterValues(bare, &list));
    EXPECT_TRUE(list.empty());

    Animator a;
    a.SetRuntimeAnimatorController(Controller());
    EXPECT_FALSE(UX::TryGetRuntimeParameterValues(a, nullptr));
    EXPECT_FALSE(UX::SetRuntimeParameterValues(a, nullptr));

    // A kind outside the four used above must throw on restore, not be skipped the way a trigger
    // is.
    list.push_back({static_cast<Kind>(2), 0, 0, 0, false});
    EXPECT_THROW(UX::SetRuntimeParameterValues(a, &list), std::out_of_range);
}
