// Rotation tweens and path tweens that turn to face along their path, driven
// by the real frame loop.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/tween/tween.h"

using namespace engine;

namespace {

class RotatePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Debug::SetStderrEnabled(false);
    player_ = std::make_unique<Player>();
    tr_ = GameObject::Create("mover")->transform();
  }
  void TearDown() override {
    player_.reset();
    Debug::SetStderrEnabled(true);
  }
  void Advance(float seconds, float dt = 0.05f) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds / dt)); i < n; ++i) player_->Step(dt);
  }
  std::unique_ptr<Player> player_;
  Transform* tr_ = nullptr;
};

TEST_F(RotatePathTest, QuaternionTweensTakeTheShorterArc) {
  tr_->set_localRotation(Quaternion::Euler(0, 0, 170));
  DOLocalRotateQuaternion(tr_, Quaternion::Euler(0, 0, -170), 1)->SetEase(Ease::Linear);
  Advance(0.5f);  // a tween moves from its first frame
  EXPECT_LT(Quaternion::Angle(tr_->localRotation(), Quaternion::Euler(0, 0, 180)), 0.5f)
      << "half-way through the 20 degrees across 180, not the 340 the other way";
  Advance(0.6f);
  EXPECT_LT(Quaternion::Angle(tr_->localRotation(), Quaternion::Euler(0, 0, -170)), 0.01f);
}

TEST_F(RotatePathTest, WorldRotationUnderATurnedParent) {
  Transform* parent = GameObject::Create("parent")->transform();
  parent->set_rotation(Quaternion::Euler(0, 0, 30));
  tr_->SetParent(parent, false);
  DORotate(tr_, {0, 0, 90}, 0.5f)->SetEase(Ease::Linear);
  Advance(0.6f);
  EXPECT_LT(Quaternion::Angle(tr_->rotation(), Quaternion::Euler(0, 0, 90)), 0.01f);
  EXPECT_LT(Quaternion::Angle(tr_->localRotation(), Quaternion::Euler(0, 0, 60)), 0.01f);
  auto q = DORotateQuaternion(tr_, Quaternion::Euler(0, 0, 0), 0.5f);
  Advance(0.6f);
  EXPECT_LT(Quaternion::Angle(tr_->rotation(), Quaternion::identity()), 0.01f);
  EXPECT_FALSE(q->IsActive());
}

TEST_F(RotatePathTest, PathTweensFaceAlongThePathAfterADelay) {
  // Two legs of 10: along +x, then along +y.
  auto path = DOPath(tr_, {{10, 0, 0}, {10, 10, 0}}, 2, PathType::Linear, PathMode::Sidescroller2D)
                  ->SetLookAhead(0.01f);
  path->SetEase(Ease::Linear);
  path->SetDelay(0.5f);
  Advance(0.5f);
  EXPECT_NEAR(tr_->position().x, 0, 1e-4f) << "still waiting";
  EXPECT_LT(Quaternion::Angle(tr_->rotation(), Quaternion::identity()), 0.01f);
  Advance(0.5f);  // 0.5 s in: on the first leg
  EXPECT_NEAR(tr_->position().x, 5, 0.3f);
  EXPECT_LT(Quaternion::Angle(tr_->rotation(), Quaternion::Euler(0, 0, 0)), 0.5f);
  Advance(1.0f);  // 1.5 s in: on the second leg, facing up
  EXPECT_NEAR(tr_->position().y, 5, 0.3f);
  EXPECT_LT(Quaternion::Angle(tr_->rotation(), Quaternion::Euler(0, 0, 90)), 0.5f);
  Advance(0.6f);  // done: still facing along the last leg
  EXPECT_NEAR(tr_->position().y, 10, 1e-3f);
  EXPECT_LT(Quaternion::Angle(tr_->rotation(), Quaternion::Euler(0, 0, 90)), 0.5f);

  // In 3D the forward axis follows the path, up kept.
  EXPECT_LT(Quaternion::Angle(PathFacing({1, 0, 0}, PathMode::Full3D), Quaternion::Euler(0, 90, 0)), 0.01f);
  EXPECT_LT(Quaternion::Angle(PathFacing({0, 0, -1}, PathMode::TopDown2D), Quaternion::Euler(0, 180, 0)), 0.01f);
}

}  // namespace
