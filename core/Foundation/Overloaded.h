#pragma once
// Builds one visitor for std::visit from several lambdas, one per alternative.

namespace tavrelo {

template <class... F> struct Overloaded : F... { using F::operator()...; };

} // namespace tavrelo
