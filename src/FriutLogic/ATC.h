// The timing table: every animation duration, delay, distance, easing rate and volume the board,
// its effects and the stage scene share. Read-only; seconds unless a line says otherwise.
#pragma once

struct ATC {
    // Harvest sounds of collected-piece flights, per fruit kind (effect volume).
    static constexpr float APPLE_VOLUME = 0.4f;
    static constexpr float ORANGE_VOLUME = 0.6f;
    static constexpr float GRAPE_VOLUME = 0.2f;
    static constexpr float STRAWBERRY_VOLUME = 0.2f;
    static constexpr float LEMON_VOLUME = 0.13f;
    static constexpr float BLUEBERRY_VOLUME = 0.2f;
    // The colour bomb's blast sound (effect volume; handed on as stored, above 1 included).
    static constexpr float BOMBBORKEN_VOLUME = 3.f;
    // Stagger of the bomb's blast effects.
    static constexpr float BOOM_PARTICAL_DELAY_TIME = 0.035f;
    // Kept with the table; nothing reads it.
    static constexpr float BOOM_PARTICAL_TIME = 0.5f;
    // The cart's travel (units), its duration and the distance between two pickups (units):
    // one pickup step lasts CART_ANIMMOVE_TIME * CART_GAINFRUIT_DELAYLENGTH / CART_ANIMMOVE_LENGTH.
    static constexpr float CART_ANIMMOVE_LENGTH = 768.f;
    static constexpr float CART_ANIMMOVE_TIME = 1.3f;
    static constexpr float CART_GAINFRUIT_DELAYLENGTH = 80.f;
    // Per-cell stagger of a cross's row and column flashes.
    static constexpr float CROSS_ADD_ANI_TIME = 0.15f;
    // Time per cell length of a falling piece's move segment.
    static constexpr float DROP_ANI_TIME = 0.01f;
    // Stagger between the starts of falling pieces.
    static constexpr float DROP_DELAY_ANI_TIME = 0.01f;
    // Ease rate of the egg flights and the hero flight (a rate, not seconds).
    static constexpr float EASE_RATE = 3.f;
    // Egg flight to the anchor.
    static constexpr float EGG_ANI_TIME = 0.3f;
    // Kept with the table; no flow reads it.
    static constexpr float EXCHANGESAME_ANI_TIME = 0.2f;
    // The swap move and its three scale steps.
    static constexpr float EXCHANGE_ANI_TIME = 0.24f;
    static constexpr float EXCHANGE_SCALE_BIG_ANI_TIME = 0.08f;
    static constexpr float EXCHANGE_SCALE_NORMAL_ANI_TIME = 0.08f;
    static constexpr float EXCHANGE_SCALE_SMALL_ANI_TIME = 0.08f;
    // The swap sound (effect volume; handed on as stored).
    static constexpr float EXCHANGE_VOLUME = 100.f;
    // Flight of a collected piece; also the board's wait before the move check when nothing falls.
    static constexpr float FLY_ANI_TIME = 0.38f;
    // Shrink of a collected piece in flight.
    static constexpr float FLY_SCALE_SMALL_TIME = 0.35f;
    // A blueberry sprayed from a full pail: first leg (and scale back to 1), second leg (and scale
    // up to 1.2), and the whole flight when made in one move.
    static constexpr float FLY_WATER_BEFORETIME = 0.35f;
    static constexpr float FLY_WATER_AFTERTIME = 0.35f;
    static constexpr float FLY_WATER_TOTALTIME = 0.7f;
    // Stagger between collected-piece flights (the odd capital is the table's own name).
    static constexpr float FlY_DELAY = 0.06f;
    // Stage music and menu music (music volume).
    static constexpr float GAME_VOLUME = 0.3f;
    static constexpr float MENU_VOLUME = 0.5f;
    // The hero's flight.
    static constexpr float HERO_FLAY_TIME = 0.5f;
    // Delay of a four group's neighbour shake.
    static constexpr float SHAKE_DELAY_TIME = 0.15f;
    // Leaf flight.
    static constexpr float YEZI_ANI_TIME = 0.3f;
};
