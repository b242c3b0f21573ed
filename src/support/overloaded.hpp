#pragma once
// One visitor from several lambdas, for std::visit over the event and value variants.

namespace lanewatch {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace lanewatch
