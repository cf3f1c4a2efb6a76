#pragma once
// Measuring where a frame's time goes, operator by operator, for
// `lantern profile`. The measuring lives in a second class per operator
// type, Profiled<T>, whose update, render and draw tell the process's
// profiler when they start and end and otherwise do what T does. The file
// loader makes those classes only when asked (setProfiledOperators), so a
// graph loaded for playing holds the plain classes and runs no timing
// code at all.

#include <cstdint>
#include <type_traits>

#include "core/Operator.h"

namespace lantern {

enum class ProfilePhase : int {
    Update = 0, // update(): bringing the output up to date
    Draw = 1,   // render() of a render operator, draw() of a scene node
};

// Receives the start and end of every measured call; calls nest (a
// parent's update pulls its inputs' updates), and each leave() ends the
// newest enter().
class OperatorProfiler {
  public:
    virtual ~OperatorProfiler() = default;
    virtual void enter(const Operator& op, ProfilePhase phase) = 0;
    virtual void leave() = 0;
    // Just before a measured draw whose context names its pass (a scene
    // node's: setup, shadow, draw), and before its enter().
    virtual void drawPass(const Operator& op, int32_t pass) {
        (void)op;
        (void)pass;
    }
};

// The profiler measured calls report to; null unless one is installed.
OperatorProfiler* operatorProfiler();
void setOperatorProfiler(OperatorProfiler* profiler);

// enter() on construction, leave() on destruction (also when the call
// throws), when a profiler is installed.
class ProfileScope {
  public:
    ProfileScope(const Operator& op, ProfilePhase phase) : profiler_(operatorProfiler()) {
        if (profiler_) profiler_->enter(op, phase);
    }
    ~ProfileScope() {
        if (profiler_) profiler_->leave();
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

  private:
    OperatorProfiler* profiler_;
};

namespace profiled_detail {

// The context type of a draw(Context&) member function.
template <typename M> struct DrawContextOf;
template <typename C, typename A> struct DrawContextOf<void (C::*)(A&)> { using type = A; };

template <typename T>
concept HasRender = requires(T& op) {
    op.render();
};
template <typename T>
concept HasDraw = requires {
    typename DrawContextOf<decltype(&T::draw)>::type;
};

template <typename B> class MeasuredUpdate : public B {
  public:
    using B::B;
    void update() override {
        ProfileScope scope(*this, ProfilePhase::Update);
        B::update();
    }
};

template <typename B> class MeasuredRender : public B {
  public:
    using B::B;
    void render() override {
        ProfileScope scope(*this, ProfilePhase::Draw);
        B::render();
    }
};

template <typename B> class MeasuredDraw : public B {
  public:
    using B::B;
    using Context = typename DrawContextOf<decltype(&B::draw)>::type;
    void draw(Context& context) override {
        if constexpr (requires { int32_t(context.pass); })
            if (OperatorProfiler* profiler = operatorProfiler()) profiler->drawPass(*this, context.pass);
        ProfileScope scope(*this, ProfilePhase::Draw);
        B::draw(context);
    }
};

template <typename T> using WithRender = std::conditional_t<HasRender<T>, MeasuredRender<T>, T>;
template <typename T> using WithDraw = std::conditional_t<HasDraw<T>, MeasuredDraw<T>, T>;

} // namespace profiled_detail

// T with its update, and its render or draw where it has one, measured.
// Same constructors, same behaviour; a dynamic_cast to T still finds it.
template <typename T>
using Profiled = profiled_detail::MeasuredUpdate<profiled_detail::WithDraw<profiled_detail::WithRender<T>>>;

} // namespace lantern
