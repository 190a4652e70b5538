// The base of every screen, dialog, tip and layout-backed effect: builds itself from its layout in
// a fixed order of hooks, routes its layer's enter and exit notifications to hooks, and takes
// touches at a priority (the way dialogs become modal).
//
// Screens are made with std::make_shared (the binding refers to them weakly). From the moment its
// layer enters the running scene until the layer is cleaned up, the layer keeps its screen alive,
// so a dialog can be built, added and forgotten. Before that, whoever made the screen holds it; a
// screen kept for the run (keptForRun) is always held by its owner.
// A layer taken off without clean-up (removeFromParent(false)) still holds its screen, ready to be
// added again; clean it up (or call removeSelf) when it is done with, or the two keep each other.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "LayoutBinding.h"
#include "engine/Node.h"
#include "engine/Scheduler.h"

/// The touch priorities screens use; lower numbers are served first. A dialog's own buttons sit
/// one step below the dialog (kButtonStep), so they are served before its blanket claim.
namespace TouchPriority {
inline constexpr int kButtonStep = 1;
inline constexpr int kPropConfirmBar = -7;
inline constexpr int kBoard = -8;
inline constexpr int kDialog = -10;  ///< title, popups, pause, results, tasks, exchange, tips
inline constexpr int kHeartLossConfirm = -11;
inline constexpr int kPurchase = -20;
inline constexpr int kHeroStar = -999;
inline constexpr int kIntroBanner = -1000;
inline constexpr int kTutorial = -9999;
/// The priority of the buttons of a screen at `screenPriority`.
constexpr int buttonsOf(int screenPriority) { return screenPriority - kButtonStep; }
}  // namespace TouchPriority

/// A one-shot request of performWithDelay: `cbs` runs `time` seconds (plus one frame) from now.
struct DelayRequest {
    float time = 0.f;
    std::function<void()> cbs;
};

class ScreenLayer : public LayoutOwner {
public:
    ScreenLayer();
    ~ScreenLayer() override;

    /// Base name of the layout file createLayer loads.
    virtual std::string layoutName() const = 0;

    /// Builds the screen from its layout through the hooks and returns its layer (not added
    /// anywhere). Null (logged) when the layout does not load or the screen is not held by a
    /// shared_ptr.
    engine::Node::Ptr createLayer();

    /// The screen whose layer `node` is (the layer createLayer returned), or null.
    static std::shared_ptr<ScreenLayer> ofLayer(const engine::Node& node);
    /// True for the screen kept for the whole run (the world map): leaving it takes its layer off
    /// without clean-up, so its timers and sequences survive to the next visit. Its owner (the
    /// registry) holds it; its layer never does. Every other screen is cleaned up when it leaves
    /// (ScreenFlow).
    virtual bool keptForRun() const { return false; }

    /// For a screen whose maker hands its layer on and keeps nothing: its layer holds it from
    /// createLayer on, not only once shown, until the layer is cleaned up. Call it before createLayer
    /// returns (from initUI, say).
    void holdByLayerFromStart() { m_heldByLayerFromStart = true; }

    /// Gives the screen touches anywhere on the screen at `priority`, swallowing what it claims.
    void registTouch(int priority = 0);
    /// Sets the touch priority of every button field whose name contains `marker`; the number set.
    int setTouchPriorityOfFields(int priority, std::string_view marker = "tBtn_");

    /// True when the screen point (x, y) lies in the node's rectangle (logged).
    bool isTouchingInNode(const engine::Node& node, float x, float y) const;

    /// Starts a repeating timer (interval in seconds, optionally paused) kept in scheduleIdList.
    engine::TimerId schedule(std::function<void(float)> fn, float interval, bool paused = false);
    /// Stops a timer.
    void unschedule(engine::TimerId id);
    /// Runs request.cbs once after request.time + 1/30 s; the timer's id (kept in scheduleIdList).
    engine::TimerId performWithDelay(const DelayRequest& request);
    /// Stops every recorded timer and removes the layer from its parent with clean-up.
    void removeSelf();
    /// Stores a value in initalData.
    void setInitalData(std::any value);

    // --- hooks, in the order createLayer and the scene graph call them ----------------------------
    /// First hook of createLayer, before anything is loaded.
    virtual void initVarsPre() {}
    /// Second hook, before the layout loads.
    virtual void preloadResources() {}
    /// Last hook before the layout loads.
    virtual void initBeforeCreateLayer() {}
    /// Set-up once the outlets are bound (and the auto-play sequence has started).
    virtual void initUI() {}
    /// Last hook of createLayer.
    virtual void initAfterCreateLayer() {}
    /// The layer entered the running scene: calls onEnter.
    virtual void onPreEnter();
    /// Runs each time the layer enters the running scene.
    virtual void onEnter() {}
    /// Any other notification of the layer (exit, clean-up): deleteResources, then onExit.
    virtual void onPreExit();
    /// First exit hook, once per exit or clean-up notification.
    virtual void deleteResources() {}
    /// Second exit hook, once per exit or clean-up notification.
    virtual void onExit() {}
    /// Never called by the base class.
    virtual void initVars() {}

    // --- touches (registTouch), in design coordinates ---------------------------------------------
    /// Claims the touch when true; by default every touch is claimed.
    virtual bool onTouchBegan(float x, float y);
    /// A claimed touch moved.
    virtual void onTouchMoved(float x, float y);
    /// The touch ended or was cancelled.
    virtual void onTouchEnded(float x, float y);

    /// The root node the layout load returned.
    engine::Node::Ptr layer;
    /// Timers started through schedule and performWithDelay; emptied by every createLayer.
    std::vector<engine::TimerId> scheduleIdList;
    /// The full-size layer that takes the screen's touches (registTouch).
    engine::Node::Ptr touchLayer;
    /// What setInitalData stored; nothing reads it.
    std::any initalData;

private:
    std::weak_ptr<ScreenLayer> weakSelf() const;
    bool m_heldByLayerFromStart = false;
};
