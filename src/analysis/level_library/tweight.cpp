/*
 * Smooths values in place with a time weighting picked by code: F and S run a one-pole exponential
 * average with a 0.125 s or 1 s time constant, and N averages blocks of 100 ms. The constructor
 * fixes the coefficient or block length from the input rate; Process keeps its state across calls
 * until reset.
 */
#include "level_library/tweight.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace SlmLibrary {

// 0.0 for any code other than F and S.
double TWeight::timeConstant(unsigned code) {
    switch (code) {
        case F:
            return 0.125;
        case S:
            return 1.0;
        default:
            return 0.0;
    }
}

TWeight::TWeight(unsigned code, double sampleRate, double inputRate) : code_(code) {
    if (!(sampleRate > 0.0) || !(inputRate > 0.0) || inputRate > sampleRate) {
        throw std::invalid_argument(
            "time weighting needs rates with 0 < input rate <= sample rate");
    }
    switch (code) {
        case F:
        case S:
            // alpha = 1 - exp(-1/(tau rate)); at 48000 Hz F gives tau rate = 6000, alpha about
            // 1.67e-4.
            alpha_ = -std::expm1(-1.0 / (timeConstant(code) * inputRate));
            break;
        case N: {
            const double period = 0.1 * inputRate;
            // The block must be at least one whole sample: 48000 Hz gives 4800, 25 Hz gives 2.5
            // and throws.
            if (std::abs(period - std::round(period)) > 1e-9 || period < 1.0) {
                throw std::invalid_argument("100 ms is not a whole number of samples at " +
                                            std::to_string(inputRate) + " Hz");
            }
            periodSamples_ = static_cast<std::size_t>(std::lround(period));
            break;
        }
        case I:
            throw std::invalid_argument("impulse time weighting is not supported");
        default:
            throw std::invalid_argument("unknown time weighting code " + std::to_string(code));
    }
}

void TWeight::reset() {
    state_ = 0.0;
    phase_ = 0;
}

void TWeight::Process(float* data, std::size_t n) {
    if (code_ == N) {
        for (std::size_t i = 0; i < n; ++i) {
            state_ += data[i];
            ++phase_;
            // Mean of the block so far; it is the full 100 ms mean only at the block's last
            // sample.
            data[i] = static_cast<float>(state_ / static_cast<double>(phase_));
            if (phase_ == periodSamples_) {
                state_ = 0.0;
                phase_ = 0;
            }
        }
        return;
    }
    double y = state_;
    const double a = alpha_;
    for (std::size_t i = 0; i < n; ++i) {
        y += a * (static_cast<double>(data[i]) - y);
        data[i] = static_cast<float>(y);
    }
    // Stored back so the next call continues the same filter.
    state_ = y;
}

}  // namespace SlmLibrary
