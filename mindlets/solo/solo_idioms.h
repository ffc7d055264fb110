// The shorthands the Solo network is written in, each made of the shared idioms.
#pragma once

#include "mindlets/frame/signal_network.h"

namespace solo {

using namespace signal_network;

// pulse(q, width): each rising edge of q stamps the time; true for `width` ms from there.
inline bool EdgePulse(unsigned char& cur, unsigned char& prev, int& stamp, bool q, int now, int width) {
    StampOn(RisingEdge(cur, prev, q), stamp, now);
    return Pulse(now, stamp, width);
}

// held-for(q): 0 while q is false; while q holds, the time since the last pass it did not.
inline int HeldFor(bool q, int& stamp, int now) { return ElapsedWhile(q, stamp, now); }

// since(q): 0 while q holds; otherwise the time since the last pass in which it held.
inline int Since(bool q, int& stamp, int now) { return ElapsedWhile(!q, stamp, now); }

// Item types of the item sensors.
constexpr int kWeapons = 0;
constexpr int kAmmo = 1;
constexpr int kBoxes = 2;
constexpr int kLadders = 3;
constexpr int kHealthkits = 4;

// The heading table: the angle of each ray of the fan, R0 .. R10.
inline constexpr int kHeadings[11] = {75, 60, 45, 30, 15, 0, -15, -30, -45, -60, -75};

// A horizontal ray and a pitched probe (negative pitch points down); offsets positive left.
inline int Ray(float yaw, int range) { return BOTEXP_GetVisionDistance(yaw, range); }
inline int Probe(float yaw, float pitch, int range) {
    return BOTEXP_GetVisionDistanceWithPitch(yaw, pitch, range);
}

}  // namespace solo
