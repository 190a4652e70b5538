// Layout kinds that live with their widgets. The layout registry calls these once, by name, so a
// widget's kind exists even when nothing else pulls its object file out of the static library.
#pragma once

namespace engine {

void registerScale9SpriteLayoutKinds();
void registerPushButtonLayoutKinds();
void registerScrollViewLayoutKinds();
void registerProgressTimerLayoutKinds();
void registerParticleLayoutKinds();

}  // namespace engine
