#pragma once

// A FakeTransport that holds the submitted requests and answers them out of order: the newest
// first (the reverse of the sending order), or in an order shuffled by a seed.

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fake_transport.h"

class OutOfOrderTransport : public FakeTransport {
public:
    void submit(size_t id, const HttpRequest& request) override {
        open.emplace_back(id, request);
        submitted.push_back(request.url);
        most_open = std::max(most_open, open.size());
    }
    Completion wait() override {
        size_t pick = open.size() - 1;
        if (seed != 0) pick = std::uniform_int_distribution<size_t>(0, open.size() - 1)(random_);
        auto [id, request] = open[pick];
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(pick));
        Completion done{id, {}, nullptr};
        try {
            done.response = send(request);
        } catch (...) {
            done.failure = std::current_exception();
        }
        return done;
    }
    void abandon() override { open.clear(); }

    // 0: the newest first; anything else seeds a shuffled order.
    void shuffle(unsigned value) {
        seed = value;
        random_.seed(value);
    }

    std::vector<std::pair<size_t, HttpRequest>> open;
    std::vector<std::string> submitted;  // every address sent, answered or not
    size_t most_open = 0;
    unsigned seed = 0;

private:
    std::mt19937 random_;
};
