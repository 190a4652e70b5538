// sound-gen: synthesises every music track and sound effect of the game from code (oscillators,
// envelopes, filters, noise and a small note sequencer), writes 16-bit 44.1 kHz WAV and encodes
// each to MP3 with lame. Nothing is sampled or recorded: every sound is made here.
//
// Deterministic on purpose: every sound draws its noise from its own generator seeded from the
// sound's name, and nothing reads the clock, so a rerun reproduces the committed files.
//
// Usage (from the repository root):
//   sound-gen [--out DIR] [--wav DIR] [--only NAME[,NAME...]] [--lame PATH] [--list]
//     --out   folder for the .mp3 files (default assets/sounds)
//     --wav   keep the intermediate WAV files in DIR (default: a temporary folder, removed after)
//     --only  make only the named sounds
//     --lame  the lame program to use (default: lame from PATH)
//     --list  print the names and what each is, and exit
// Prints one line per sound: name, length, peak and RMS of what was encoded.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Note times and envelopes are converted from seconds, but the delay lengths in reverb() are fixed
// sample counts, so another rate would also change the sound of the room.
constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
// 19845 Hz. Filter cutoffs are clamped here because the tan() in Svf::tick runs off to infinity at
// half the sample rate, and the bar instruments use the same limit to leave out partials that
// would alias.
constexpr double kNyquistGuard = 0.45 * kRate;

// ------------------------------------------------------------------------------------------------
// Randomness: splitmix64. Each sound gets its own generator, so adding or changing one sound never
// changes another.

class Rng {
public:
    explicit Rng(uint64_t seed) : m_state(seed) {}
    uint64_t next() {
        // The state moves by a constant and just the copy z is scrambled, so a draw depends on the
        // seed and on how many draws came before it. Adding or removing one draw inside a sound
        // therefore shifts the later noise of that same sound.
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, as many as a double can hold exactly, and divides by 2^53. The result
    // runs from 0 up to, but not including, 1, so bipolar() can give -1 but not +1.
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double bipolar() { return uniform() * 2.0 - 1.0; }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }

private:
    uint64_t m_state;
};

// The result seeds the sound's generator in render(), so renaming a sound also gives it different
// noise. A byte is XORed in before the multiply, which makes the order of the letters count, and
// unsigned char keeps bytes above 127 from being sign-extended.
uint64_t hashName(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

double dbToGain(double db) { return std::pow(10.0, db / 20.0); }
// Silence would give minus infinity; the floor of -240 dB is just what the formula yields at
// 1e-12, so there is no jump at the threshold.
double gainToDb(double g) { return g > 1e-12 ? 20.0 * std::log10(g) : -240.0; }
// Note 69 is A4 at 440 Hz and 12 steps double the frequency, so 81 gives 880. The argument is a
// double, so fractions of a semitone work too.
double mtof(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }
// Rounds to the nearest sample instead of cutting off, so 0.5 s is sample 22050 and a value a hair
// below a whole sample does not lose one.
long long toIndex(double seconds) { return std::llround(seconds * kRate); }

// ------------------------------------------------------------------------------------------------
// Buffers and buses. A looping buffer wraps writes past its end to its start, so notes and tails
// that cross the loop point land where a looping player will hear them.

struct Buffer {
    std::vector<float> l, r;
    bool loop = false;

    Buffer() = default;
    Buffer(size_t n, bool looping) : l(n, 0.f), r(n, 0.f), loop(looping) {}
    long long size() const { return static_cast<long long>(l.size()); }
    // Adds to what is already there, so voices may overlap and be written in whatever order.
    // Nothing is clamped here: the sum may go past 1.0 and is brought down at the mastering stage.
    void add(long long i, double vl, double vr) {
        const long long n = size();
        // An empty buffer has to leave here, since the modulo below would divide by zero.
        if (n == 0) return;
        if (loop) {
            // The C++ remainder keeps the sign of the dividend: in a buffer of 10, index -3 stays
            // -3 and needs the added 10 to land on 7. Negative indices do occur, because play()
            // may move a note slightly ahead of beat 0.
            i %= n;
            if (i < 0) i += n;
        } else if (i < 0 || i >= n) {
            return;
        }
        l[size_t(i)] += float(vl);
        r[size_t(i)] += float(vr);
    }
};

// Everything a piece writes: the dry mix plus two send buses (reverb, echo) processed at the end.
struct Mix {
    // The three buses share one length and one loop flag. mixdown() relies on that, as it starts
    // from a copy of dry and adds the two effect returns sample by sample.
    Buffer dry, rev, echo;
    // Borrowed from render(), which owns the generator and keeps it alive for as long as the Mix
    // is used. Instruments draw from it through Out, so they share one sequence with the piece
    // itself.
    Rng* rng = nullptr;
    double roomSize = 0.82;
    double damp = 0.35;
    double echoSeconds = 0.375;
    double echoFeedback = 0.35;

    Mix(size_t n, bool loop, Rng& random) : dry(n, loop), rev(n, loop), echo(n, loop), rng(&random) {}
};

// Where an instrument plays: gain, pan (-1 left .. 1 right) and the two send amounts.
struct Out {
    // The pieces fill this with positional braces, so the field order is part of its use: {&m,
    // 0.9, 0.0, 0.22, 0.14} means gain 0.9, centre, reverb send 0.22 and echo send 0.14.
    Mix* mix = nullptr;
    double gain = 1.0;
    double pan = 0.0;
    double rev = 0.0;
    double echo = 0.0;
};

struct Pan {
    double l, r;
};

// The pan of the single note is added to that of the Out and the sum is clamped, so two offsets to
// the same side stop at the edge. Centre gives 1.0 on both sides; hard right gives 0 on the left
// and about 1.41 on the right.
Pan panGains(const Out& o, double pan) {
    const double p = std::clamp(o.pan + pan, -1.0, 1.0);
    const double a = (p + 1.0) * kPi / 4.0;
    // Equal power, scaled so the centre keeps unit gain on both sides.
    return {std::cos(a) * std::sqrt(2.0) * o.gain, std::sin(a) * std::sqrt(2.0) * o.gain};
}

// The sends are taken after gain and pan, so a quieter voice also feeds less into the room. A send
// of 0 skips its bus, which saves a write per sample.
inline void put(const Out& o, long long i, double s, const Pan& p) {
    const double l = s * p.l;
    const double r = s * p.r;
    o.mix->dry.add(i, l, r);
    if (o.rev > 0) o.mix->rev.add(i, l * o.rev, r * o.rev);
    if (o.echo > 0) o.mix->echo.add(i, l * o.echo, r * o.echo);
}

// ------------------------------------------------------------------------------------------------
// Building blocks: envelopes, oscillators, filters.

double adsrLevel(double t, double a, double d, double s) {
    // A zero attack never enters this branch for t >= 0, so the note starts directly in the decay
    // at full level.
    if (t < a) return a > 0 ? t / a : 1.0;
    t -= a;
    // The comparison also covers d = 0: t < 0 is then false and the division by d is not reached.
    if (t < d) return 1.0 - (1.0 - s) * t / d;
    return s;
}

// Attack-decay-sustain while the note is held (dur), then a smooth release of r seconds.
double adsr(double t, double dur, double a, double d, double s, double r) {
    if (t < 0) return 0;
    if (t < dur) return adsrLevel(t, a, d, s);
    if (r <= 0) return 0;
    const double x = (t - dur) / r;
    if (x >= 1) return 0;
    // The release starts from the level the note had when it ended, not from the sustain level, so
    // a note shorter than its attack fades without a jump. The squared factor falls fast at first
    // and reaches zero smoothly: halfway through, a quarter is left.
    return adsrLevel(dur, a, d, s) * (1.0 - x) * (1.0 - x);
}

enum class Wave { Sine, Triangle, Square, Saw, Noise };

// Correction for a step at phase 0, where t is the phase and dt the phase step per sample. It
// rises from 0 at 1 - dt to 1 at the wrap, drops to -1 just after it and is back at 0 at dt;
// elsewhere it is 0. A jump is thus spread over the two samples around it.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Band-limited (polyBLEP) oscillator, so bright waves stay clean high up.
struct Osc {
    double ph = 0.0;
    double tick(Wave w, double f, double pw, Rng& rng) {
        // The phase step is capped at half a turn per sample. That also guarantees that the single
        // subtraction further down brings the phase back below 1.
        const double dt = std::min(f / kRate, 0.5);
        double y = 0.0;
        switch (w) {
            case Wave::Sine: y = std::sin(kTwoPi * ph); break;
            case Wave::Triangle: y = 1.0 - 4.0 * std::fabs(ph - 0.5); break;
            // The raw saw falls from 1 to -1 at the wrap. Subtracting the correction pulls both
            // sides of that jump to 0, so it passes through the middle.
            case Wave::Saw: y = 2.0 * ph - 1.0 - polyBlep(ph, dt); break;
            case Wave::Square: {
                y = ph < pw ? 1.0 : -1.0;
                // The rising edge sits at phase 0 and the falling edge at pw, so they are
                // corrected with opposite signs. The second phase is measured from pw, and the
                // added 1.0 keeps the fmod argument positive when ph is smaller than pw.
                y += polyBlep(ph, dt);
                y -= polyBlep(std::fmod(ph + 1.0 - pw, 1.0), dt);
                break;
            }
            case Wave::Noise: y = rng.bipolar(); break;
        }
        ph += dt;
        if (ph >= 1.0) ph -= 1.0;
        return y;
    }
};

// State-variable filter (trapezoidal), stable under per-sample cutoff sweeps.
struct Svf {
    // The two integrator states carry over from sample to sample, so one filter belongs to one
    // signal; feeding two voices through the same object would mix their histories.
    double ic1 = 0, ic2 = 0;
    double lp = 0, bp = 0, hp = 0;
    void tick(double x, double fc, double q) {
        // The lower limit keeps g above zero and the upper one keeps tan() finite, whatever a
        // cutoff sweep asks for. The floor on q just below does the same for the division that
        // gives k.
        fc = std::clamp(fc, 10.0, kNyquistGuard);
        const double g = std::tan(kPi * fc / kRate);
        const double k = 1.0 / std::max(q, 0.1);
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double a2 = g * a1;
        const double a3 = g * a2;
        const double v3 = x - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        // Trapezoidal state update. It has to follow the computation of v1 and v2, which need the
        // old states. A single tick fills the low, band and high outputs together, so callers may
        // blend them, as hat() does.
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        lp = v2;
        bp = v1;
        hp = x - k * v1 - v2;
    }
};

struct OnePole {
    double z = 0;
    double low(double x, double fc) {
        // The exponential form keeps a between 0 and 1 for positive cutoffs, so z moves towards x
        // without overshooting, even at the highest cutoff allowed.
        const double a = 1.0 - std::exp(-kTwoPi * std::min(fc, kNyquistGuard) / kRate);
        z += a * (x - z);
        return z;
    }
    // The high-pass is the input minus the tracked low part and uses the same z. One object should
    // therefore run either low() or high() once per sample, not both.
    double high(double x, double fc) { return x - low(x, fc); }
};

// One voice with everything optional: glide over up to three pitches, vibrato, filters with
// exponential cutoff sweeps, drive, tremolo. Most effects are a few of these.
struct Tone {
    // Callers fill this struct with designated initializers, which C++20 accepts in declaration
    // order alone; moving a field breaks the calls that name it out of turn. Fields left out keep
    // these defaults, and for f1, f2, tau, the filters, drive and the tremolo 0 means that the
    // stage is skipped.
    Wave wave = Wave::Sine;
    double pw = 0.5;
    double f0 = 440.0;
    double f1 = 0.0;      // glide target (0: none)
    double glide = 0.0;   // seconds to reach f1 (0: the held length)
    double f2 = 0.0;      // second glide target, reached glide2 seconds after f1
    double glide2 = 0.0;
    double a = 0.005, d = 0.0, s = 1.0, r = 0.05;
    // Multiplies the envelope on top of a, d, s and r, and runs from the start of the note. With
    // tau = 0.1 a note held for 0.2 s is already down to about 0.135 when its release begins.
    double tau = 0.0;     // extra exponential decay (seconds), 0: none
    double vibRate = 0.0, vibSemis = 0.0, vibDelay = 0.0;
    double lp = 0.0, lpEnd = 0.0, lpQ = 0.707;
    double bp = 0.0, bpEnd = 0.0, bpQ = 1.0;
    double hp = 0.0;
    double sweep = 0.0;   // seconds of the cutoff sweeps (0: the held length)
    double drive = 0.0;
    // Tremolo: the level swings between 1 and 1 - amDepth and starts at the top, so the attack is
    // not weakened.
    double amRate = 0.0, amDepth = 0.0;
    double gain = 1.0, pan = 0.0;
};

// Renders one voice in a fixed order: pitch, oscillator, low-pass, band-pass, high-pass, drive,
// envelope, mix. Since the drive comes before the envelope, a fading note keeps its distortion.
// Writing goes on for the release after the held time, so a note takes up dur + r seconds.
void tone(const Out& o, double t0, double dur, const Tone& s) {
    const double total = dur + s.r;
    const long long n = toIndex(total);
    const long long start = toIndex(t0);
    const Pan pg = panGains(o, s.pan);
    Rng& rng = *o.mix->rng;
    Osc osc;
    Svf lp, bp;
    OnePole hp;
    // A length of 0 means "as long as the note is held", with a lower limit of 1 ms so that t /
    // sweep and t / glide do not divide by zero for a note without duration.
    const double sweep = s.sweep > 0 ? s.sweep : std::max(dur, 1e-3);
    const double glide = s.glide > 0 ? s.glide : std::max(dur, 1e-3);
    // Scales the tanh so that an input of 1.0 comes out as 1.0 whatever the drive is. Quiet parts
    // are raised: with drive 0.6 a small signal grows by about 1.7 times.
    const double driveNorm = s.drive > 0 ? std::tanh(1.0 + s.drive) : 1.0;
    for (long long k = 0; k < n; ++k) {
        const double t = double(k) / kRate;
        double f = s.f0;
        if (s.f1 > 0) {
            // Glides are exponential, so the pitch moves by equal musical steps in equal times:
            // from 200 to 800 Hz, half the time gives 400 Hz, one octave up. Without a second
            // target the clamped ratio holds f1 to the end.
            if (t < glide || s.f2 <= 0) {
                f = s.f0 * std::pow(s.f1 / s.f0, std::min(t / glide, 1.0));
            } else {
                // A second target without a time of its own is reached in 1 ms, in effect a jump.
                // It starts from f1, so f2 has no effect unless f1 is set too.
                const double g2 = s.glide2 > 0 ? s.glide2 : 1e-3;
                f = s.f1 * std::pow(s.f2 / s.f1, std::min((t - glide) / g2, 1.0));
            }
        }
        if (s.vibSemis > 0 && t > s.vibDelay) {
            const double tv = t - s.vibDelay;
            // The vibrato grows to full depth within 0.15 s after its delay, and tv starts at 0
            // there, so the pitch does not jump when it sets in.
            const double depth = s.vibSemis * std::min(tv / 0.15, 1.0);
            f *= std::pow(2.0, depth * std::sin(kTwoPi * s.vibRate * tv) / 12.0);
        }
        double y = osc.tick(s.wave, f, s.pw, rng);
        const double sw = std::min(t / sweep, 1.0);
        if (s.lp > 0) {
            // Cutoffs sweep exponentially like the pitch: from 1600 to 260 Hz the middle of the
            // sweep is at about 645 Hz, not 930. After the sweep time sw stays at 1 and the end
            // value is held.
            const double fc = s.lpEnd > 0 ? s.lp * std::pow(s.lpEnd / s.lp, sw) : s.lp;
            lp.tick(y, fc, s.lpQ);
            y = lp.lp;
        }
        if (s.bp > 0) {
            const double fc = s.bpEnd > 0 ? s.bp * std::pow(s.bpEnd / s.bp, sw) : s.bp;
            bp.tick(y, fc, s.bpQ);
            y = bp.bp;
        }
        if (s.hp > 0) y = hp.high(y, s.hp);
        if (s.drive > 0) y = std::tanh(y * (1.0 + s.drive)) / driveNorm;
        double env = adsr(t, dur, s.a, s.d, s.s, s.r);
        if (s.tau > 0) env *= std::exp(-t / s.tau);
        if (s.amDepth > 0) env *= 1.0 - s.amDepth * 0.5 * (1.0 - std::cos(kTwoPi * s.amRate * t));
        put(o, start + k, y * env * s.gain, pg);
    }
}

// ------------------------------------------------------------------------------------------------
// Pitched instruments.

// Struck wooden bar: a sine with quickly dying overtones at the bar's inharmonic ratios.
void marimba(const Out& o, double t0, double dur, double f, double vel, double pan = 0.0) {
    // The bar rings for 0.9 s at most, however long the written note is. Past the hold an extra
    // decay with a 0.06 s time constant cuts it, and the 0.35 s tail is long enough for that to
    // fall below a hundredth.
    const double hold = std::min(dur, 0.9);
    const double len = hold + 0.35;
    const long long n = toIndex(len), start = toIndex(t0);
    const Pan pg = panGains(o, pan);
    // Each row is frequency ratio, level and decay time in seconds. The upper partials die within
    // hundredths of a second, which leaves the knock of the mallet followed by a nearly pure tone.
    const double partials[3][3] = {{1.0, 1.0, 0.45}, {3.98, 0.30, 0.07}, {9.8, 0.08, 0.02}};
    for (long long k = 0; k < n; ++k) {
        const double t = double(k) / kRate;
        double y = 0.0;
        for (const auto& p : partials) {
            // At or above the guard frequency a partial would fold back as a wrong lower tone, so
            // it is left out. A high note just sounds plainer.
            if (f * p[0] >= kNyquistGuard) continue;
            y += p[1] * std::sin(kTwoPi * f * p[0] * t) * std::exp(-t / p[2]);
        }
        const double attack = std::min(t / 0.0015, 1.0);
        const double release = t > hold ? std::exp(-(t - hold) / 0.06) : 1.0;
        put(o, start + k, y * attack * release * vel * 0.6, pg);
    }
}

// Glockenspiel: metal bar partials, long bright ring.
void glock(const Out& o, double t0, double f, double vel, double pan = 0.0, double ring = 1.0) {
    // ring scales the length as well as the partials' decay times, so a short chime is a quicker
    // version of the same sound and not one that was cut off.
    const double len = 1.6 * ring;
    const long long n = toIndex(len), start = toIndex(t0);
    const Pan pg = panGains(o, pan);
    const double partials[4][3] = {{1.0, 1.0, 0.9}, {2.76, 0.35, 0.3}, {5.40, 0.16, 0.12}, {8.93, 0.08, 0.05}};
    for (long long k = 0; k < n; ++k) {
        const double t = double(k) / kRate;
        double y = 0.0;
        for (const auto& p : partials) {
            if (f * p[0] >= kNyquistGuard) continue;
            y += p[1] * std::sin(kTwoPi * f * p[0] * t) * std::exp(-t / (p[2] * ring));
        }
        const double attack = std::min(t / 0.001, 1.0);
        // Takes the last 50 ms linearly to zero, because the exponential decay alone would still
        // be audible when the buffer of the note ends.
        const double fade = std::min((len - t) / 0.05, 1.0);
        put(o, start + k, y * attack * fade * vel * 0.45, pg);
    }
}

// Two-operator FM bell; ratio sets the timbre (3.5 bell, 1.41 metallic tinkle, 1.0 soft e-piano).
void bell(const Out& o, double t0, double dur, double f, double vel, double pan = 0.0, double ratio = 3.5,
          double index = 2.0, double tau = 0.8) {
    // Three time constants past the written length bring the level below 5 percent; the last
    // factor of env then fades the remaining 50 ms to nothing.
    const double len = dur + tau * 3.0;
    const long long n = toIndex(len), start = toIndex(t0);
    const Pan pg = panGains(o, pan);
    for (long long k = 0; k < n; ++k) {
        const double t = double(k) / kRate;
        // The modulation depth falls 2.5 times as fast as the loudness, so the bell starts bright
        // and ends close to a plain sine.
        const double idx = index * std::exp(-t / (tau * 0.4));
        const double y = std::sin(kTwoPi * f * t + idx * std::sin(kTwoPi * f * ratio * t));
        const double env = std::min(t / 0.002, 1.0) * std::exp(-t / tau) * std::min((len - t) / 0.05, 1.0);
        put(o, start + k, y * env * vel * 0.5, pg);
    }
}

// Plucked string (Karplus-Strong) with a fractional delay so it stays in tune with the rest.
void pluck(const Out& o, double t0, double dur, double f, double vel, double pan = 0.0, double bright = 0.5) {
    Rng& rng = *o.mix->rng;
    const double period = double(kRate) / f;
    const double delay = period - 0.5;  // the averaging filter adds half a sample
    // The read position trails the write position by delay samples. The few cells beyond one
    // period leave room for the fraction and for the neighbouring cell that the interpolation
    // reads.
    const size_t size = size_t(period) + 4;
    std::vector<double> line(size);
    OnePole shape;
    // The string starts as one line full of noise, low-passed at 800 to 9800 Hz for bright between
    // 0 and 1. The number of draws follows from the line length, so changing a pitch also shifts
    // the random numbers later notes receive.
    for (double& v : line) v = shape.low(rng.bipolar(), 800.0 + bright * 9000.0);
    // Loss per trip round the line, chosen so that f * 1.6 trips multiply to 0.001, a drop of 60
    // dB. At 440 Hz that is 704 trips with a factor of about 0.990 each.
    const double decay = std::pow(0.001, 1.0 / (f * 1.6));  // ~1.6 s to die away if held
    const double len = dur + 0.12;
    const long long n = toIndex(len), start = toIndex(t0);
    const Pan pg = panGains(o, pan);
    size_t w = 0;
    double prev = 0.0;
    for (long long k = 0; k < n; ++k) {
        const double t = double(k) / kRate;
        // Made positive before the cast below, since converting a negative double to size_t is
        // undefined.
        double rd = double(w) - delay;
        while (rd < 0) rd += double(size);
        const size_t i0 = size_t(rd) % size;
        // Blending the two neighbouring cells gives a delay between whole samples. At 880 Hz the
        // period is 50.11 samples, and rounding it to 50 would make the note audibly sharp.
        const double frac = rd - std::floor(rd);
        const double y = line[i0] * (1.0 - frac) + line[(i0 + 1) % size] * frac;
        // Averaging with the previous output removes some treble on every trip, so the tone
        // darkens as it decays, like a real string. It is also the cause of the half sample taken
        // off the delay above.
        line[w] = decay * 0.5 * (y + prev);
        prev = y;
        w = (w + 1) % size;
        const double release = t > dur ? std::max(0.0, 1.0 - (t - dur) / 0.12) : 1.0;
        put(o, start + k, y * release * vel * 0.8, pg);
    }
}

// Square lead with delayed vibrato: the cheerful melody voice.
void lead(const Out& o, double t0, double dur, double f, double vel, double pan = 0.0) {
    // The cutoff follows the note at five times its frequency up to 5500 Hz, so low and high notes
    // keep a similar colour and the high ones do not turn shrill.
    tone(o, t0, dur,
         {.wave = Wave::Square, .pw = 0.32, .f0 = f, .a = 0.006, .d = 0.12, .s = 0.7, .r = 0.07, .vibRate = 5.5,
          .vibSemis = 0.18, .vibDelay = 0.16, .lp = std::min(f * 5.0, 5500.0), .gain = 0.30 * vel, .pan = pan});
}

// Soft flute: sine with a little octave triangle and vibrato.
void flute(const Out& o, double t0, double dur, double f, double vel, double pan = 0.0) {
    const Tone base{.f0 = f, .a = 0.04, .d = 0.1, .s = 0.85, .r = 0.12, .vibRate = 5.0, .vibSemis = 0.2,
                    .vibDelay = 0.12, .gain = 0.5 * vel, .pan = pan};
    tone(o, t0, dur, base);
    Tone over = base;
    // The copy keeps the envelope and vibrato of the base voice, so the octave layer moves with it
    // and is heard as part of one tone instead of as a second note.
    over.wave = Wave::Triangle;
    over.f0 = f * 2.0;
    over.gain = 0.08 * vel;
    tone(o, t0, dur, over);
}

// Brass: two detuned saws whose filter opens on the attack, like a player's lips.
void brass(const Out& o, double t0, double dur, double f, double vel, double pan = 0.0) {
    const long long n = toIndex(dur + 0.12), start = toIndex(t0);
    const Pan pg = panGains(o, pan);
    Rng& rng = *o.mix->rng;
    Osc a, b;
    // Starts the second saw at another phase, so that the two do not rise together at the onset
    // and double the first edge.
    b.ph = 0.37;
    Svf filt;
    for (long long k = 0; k < n; ++k) {
        const double t = double(k) / kRate;
        const double vib = t > 0.2 ? 1.0 + 0.003 * std::sin(kTwoPi * 5.2 * (t - 0.2)) : 1.0;
        const double y = a.tick(Wave::Saw, f * 0.9965 * vib, 0.5, rng) + b.tick(Wave::Saw, f * 1.0035 * vib, 0.5, rng);
        // Rises to 1 in 50 ms and then settles towards 0.55. The cutoff thus climbs from 1.2 to
        // 6.7 times the note's frequency and relaxes to about 4.2 times, which gives the bright
        // bite at the start.
        const double open = std::min(t / 0.05, 1.0) * (0.55 + 0.45 * std::exp(-std::max(t - 0.05, 0.0) / 0.25));
        filt.tick(y, f * (1.2 + 5.5 * open), 0.9);
        const double env = adsr(t, dur, 0.03, 0.2, 0.8, 0.12);
        // The tanh rounds off the sum of the two saws and adds some grit. It sits before the
        // envelope, so soft parts of a note have the same colour as loud ones.
        put(o, start + k, std::tanh(filt.lp * 0.9) * env * vel * 0.32, pg);
    }
}

// Round bass: triangle over a sine sub, plucked envelope.
void bass(const Out& o, double t0, double dur, double f, double vel, double pan = 0.0) {
    const long long n = toIndex(dur + 0.05), start = toIndex(t0);
    const Pan pg = panGains(o, pan);
    Rng& rng = *o.mix->rng;
    Osc tri, sub, saw;
    OnePole lp;
    for (long long k = 0; k < n; ++k) {
        const double t = double(k) / kRate;
        double y = 0.6 * tri.tick(Wave::Triangle, f, 0.5, rng) + 0.5 * sub.tick(Wave::Sine, f, 0.5, rng);
        // A quiet saw gives the edge that small speakers can reproduce. Its low-pass falls from
        // 2900 to 900 Hz with a 50 ms time constant, so the edge belongs mainly to the pluck.
        y += 0.18 * lp.low(saw.tick(Wave::Saw, f, 0.5, rng), 900.0 + 2000.0 * std::exp(-t / 0.05));
        put(o, start + k, y * adsr(t, dur, 0.004, 0.25, 0.55, 0.05) * vel * 0.55, pg);
    }
}

// Driving saw bass for the boss: resonant filter snaps shut after every note.
void sawBass(const Out& o, double t0, double dur, double f, double vel, double pan = 0.0) {
    tone(o, t0, dur,
         {.wave = Wave::Saw, .f0 = f, .a = 0.003, .d = 0.1, .s = 0.8, .r = 0.04, .lp = 1600.0, .lpEnd = 260.0,
          .lpQ = 1.4, .sweep = 0.14, .drive = 0.6, .gain = 0.45 * vel, .pan = pan});
    // A plain sine under the filtered saw keeps the weight of the note, which would otherwise thin
    // out when the filter closes to 260 Hz after 0.14 s.
    tone(o, t0, dur, {.f0 = f, .a = 0.003, .d = 0.1, .s = 0.8, .r = 0.04, .gain = 0.25 * vel, .pan = pan});
}

// Warm pad: three detuned saws spread in the stereo field, gently filtered.
void pad(const Out& o, double t0, double dur, double f, double vel, double cutoff = 1700.0) {
    // The outer voices sit about 8 cents below and above the note and are panned apart, so their
    // slow beating is heard as width.
    const double detune[3] = {0.9954, 1.0, 1.0046};
    const double pans[3] = {-0.55, 0.0, 0.55};
    for (int i = 0; i < 3; ++i) {
        tone(o, t0, dur,
             {.wave = Wave::Saw, .f0 = f * detune[i], .a = 0.35, .d = 0.0, .s = 1.0, .r = 0.6, .lp = cutoff, .lpQ = 0.6,
              .gain = 0.08 * vel, .pan = pans[i]});
    }
}

// Strings: like the pad but quicker, brighter, with vibrato.
void strings(const Out& o, double t0, double dur, double f, double vel) {
    // About 5 cents either way, less than in the pad, and the vibrato is the same for both voices,
    // so the pair stays one section and does not blur.
    const double detune[2] = {0.997, 1.003};
    const double pans[2] = {-0.4, 0.4};
    for (int i = 0; i < 2; ++i) {
        tone(o, t0, dur,
             {.wave = Wave::Saw, .f0 = f * detune[i], .a = 0.09, .d = 0.1, .s = 0.9, .r = 0.25, .vibRate = 5.3,
              .vibSemis = 0.08, .vibDelay = 0.1, .lp = std::min(f * 6.0, 4000.0), .lpQ = 0.7, .gain = 0.11 * vel,
              .pan = pans[i]});
    }
}

// Chiptune pulse for fast arpeggios.
void chip(const Out& o, double t0, double dur, double f, double vel, double pan = 0.0) {
    // The sustain of 0.35 after a 0.07 s decay makes the start of a note stand out, which keeps
    // fast runs readable.
    tone(o, t0, dur,
         {.wave = Wave::Square, .pw = 0.25, .f0 = f, .a = 0.002, .d = 0.07, .s = 0.35, .r = 0.03,
          .lp = std::min(f * 6.0, 6000.0), .gain = 0.16 * vel, .pan = pan});
}

// ------------------------------------------------------------------------------------------------
// Drums.

void kick(const Out& o, double t0, double vel) {
    const long long n = toIndex(0.45), start = toIndex(t0);
    const Pan pg = panGains(o, 0.0);
    Rng& rng = *o.mix->rng;
    double ph = 0.0;
    for (long long k = 0; k < n; ++k) {
        const double t = double(k) / kRate;
        // The pitch drops from 166 to 46 Hz with a 30 ms time constant. The phase is summed step
        // by step, since multiplying a changing frequency by t would bend the pitch in a different
        // way.
        const double f = 46.0 + 120.0 * std::exp(-t / 0.03);
        ph += f / kRate;
        double y = std::sin(kTwoPi * ph) * std::exp(-t / 0.17);
        // A noise burst of about 3 ms is the click of the beater, which makes the drum audible
        // where the low tone alone is lost.
        y += 0.25 * rng.bipolar() * std::exp(-t / 0.003);
        put(o, start + k, std::tanh(y * 1.3) * vel * 0.9 * std::min((0.45 - t) / 0.02, 1.0), pg);
    }
}

void snare(const Out& o, double t0, double vel, double pan = 0.0) {
    const long long n = toIndex(0.3), start = toIndex(t0);
    const Pan pg = panGains(o, pan);
    Rng& rng = *o.mix->rng;
    OnePole hp;
    Svf body;
    for (long long k = 0; k < n; ++k) {
        const double t = double(k) / kRate;
        const double f = 180.0 + 40.0 * std::exp(-t / 0.01);
        double y = 0.45 * std::sin(kTwoPi * f * t) * std::exp(-t / 0.05);
        y += 0.65 * hp.high(rng.bipolar(), 1400.0) * std::exp(-t / 0.085);
        // Part of the signal passes a 3 kHz low-pass and is blended back in, which softens the
        // noise without removing its top.
        body.tick(y, 3000.0, 0.6);
        put(o, start + k, (0.6 * y + 0.4 * body.lp) * vel * 0.8 * std::min((0.3 - t) / 0.02, 1.0), pg);
    }
}

void hat(const Out& o, double t0, double vel, bool open = false, double pan = 0.25) {
    const double len = open ? 0.5 : 0.12;
    const long long n = toIndex(len), start = toIndex(t0);
    const Pan pg = panGains(o, pan);
    Rng& rng = *o.mix->rng;
    Svf f;
    for (long long k = 0; k < n; ++k) {
        const double t = double(k) / kRate;
        // One tick provides both outputs used below: the high part is the sizzle, the band part
        // adds some body near 8 kHz.
        f.tick(rng.bipolar(), 8000.0, 0.8);
        const double env = std::exp(-t / (open ? 0.16 : 0.03)) * std::min((len - t) / 0.02, 1.0);
        put(o, start + k, (f.hp + 0.4 * f.bp) * env * vel * 0.3, pg);
    }
}

void shaker(const Out& o, double t0, double vel, double pan = -0.3) {
    const long long n = toIndex(0.12), start = toIndex(t0);
    const Pan pg = panGains(o, pan);
    Rng& rng = *o.mix->rng;
    Svf f;
    for (long long k = 0; k < n; ++k) {
        const double t = double(k) / kRate;
        f.tick(rng.bipolar(), 6500.0, 1.4);
        // Unlike the hat, this one swells for 12 ms before it decays, which is what makes the
        // noise sound like moving grains instead of a stroke.
        const double env = std::min(t / 0.012, 1.0) * std::exp(-t / 0.04) * std::min((0.12 - t) / 0.02, 1.0);
        put(o, start + k, f.bp * env * vel * 0.35, pg);
    }
}

void clap(const Out& o, double t0, double vel, double pan = 0.0) {
    const long long n = toIndex(0.3), start = toIndex(t0);
    const Pan pg = panGains(o, pan);
    Rng& rng = *o.mix->rng;
    Svf f;
    for (long long k = 0; k < n; ++k) {
        const double t = double(k) / kRate;
        f.tick(rng.bipolar(), 1300.0, 1.1);
        double env = 0.0;
        for (double b : {0.0, 0.011, 0.022})
            if (t >= b) env += std::exp(-(t - b) / 0.004);
        // Three bursts 11 ms apart stand for several hands that do not quite meet. This slower
        // tail joins at the last one, so the gaps between the bursts stay clear.
        if (t >= 0.022) env += 0.7 * std::exp(-(t - 0.022) / 0.08);
        put(o, start + k, f.bp * env * vel * 0.9 * std::min((0.3 - t) / 0.02, 1.0), pg);
    }
}

void tom(const Out& o, double t0, double f, double vel, double pan = 0.0) {
    const long long n = toIndex(0.5), start = toIndex(t0);
    const Pan pg = panGains(o, pan);
    Rng& rng = *o.mix->rng;
    double ph = 0.0;
    OnePole lp;
    for (long long k = 0; k < n; ++k) {
        const double t = double(k) / kRate;
        // Starts at one and a half times the written pitch and settles on it with a 40 ms time
        // constant, so f is the note the drum ends on.
        ph += f * (1.0 + 0.5 * std::exp(-t / 0.04)) / kRate;
        double y = std::sin(kTwoPi * ph) * std::exp(-t / 0.2);
        y += 0.3 * lp.low(rng.bipolar(), 2500.0) * std::exp(-t / 0.02);
        put(o, start + k, y * vel * 0.7 * std::min((0.5 - t) / 0.03, 1.0), pg);
    }
}

void crash(const Out& o, double t0, double vel, double len = 2.2) {
    const long long n = toIndex(len), start = toIndex(t0);
    // The two sides get separate noise and slightly different filters, so they are unrelated and
    // the cymbal sounds wide. One noise sent to both would sit between them.
    const Pan left = panGains(o, -0.6), right = panGains(o, 0.6);
    Rng& rng = *o.mix->rng;
    Svf fl, fr;
    for (long long k = 0; k < n; ++k) {
        const double t = double(k) / kRate;
        fl.tick(rng.bipolar(), 5000.0, 0.7);
        fr.tick(rng.bipolar(), 5200.0, 0.7);
        const double env = std::min(t / 0.002, 1.0) * std::exp(-t / (len * 0.3)) * std::min((len - t) / 0.05, 1.0);
        put(o, start + k, (fl.hp + 0.5 * fl.bp) * env * vel * 0.22, left);
        put(o, start + k, (fr.hp + 0.5 * fr.bp) * env * vel * 0.22, right);
    }
}

void timpani(const Out& o, double t0, double f, double vel) {
    const long long n = toIndex(1.5), start = toIndex(t0);
    const Pan pg = panGains(o, 0.0);
    Rng& rng = *o.mix->rng;
    OnePole lp;
    for (long long k = 0; k < n; ++k) {
        const double t = double(k) / kRate;
        const double bend = 1.0 + 0.03 * std::exp(-t / 0.1);
        double y = std::sin(kTwoPi * f * bend * t) + 0.3 * std::sin(kTwoPi * f * 1.5 * bend * t) * std::exp(-t / 0.3);
        y *= std::exp(-t / 0.55);
        // Low-passed at 400 Hz, the short noise is a dull thud of the mallet and not a click.
        y += 0.6 * lp.low(rng.bipolar(), 400.0) * std::exp(-t / 0.02);
        put(o, start + k, y * vel * 0.6 * std::min((1.5 - t) / 0.05, 1.0), pg);
    }
}

// ------------------------------------------------------------------------------------------------
// Sequencer: notes written as text ("C5/1 E5/.5 r/.5 C5+E5/2"), chord progressions ("F | Dm | Gm C").

struct Note {
    // Times are in beats and not in seconds; play() converts them with the Tempo. midi is already
    // transposed here.
    double beat, len;
    int midi;
    double vel;
};

// Reads one note at pos and leaves pos on the character after it, so seq() can call it repeatedly
// on "C5+E5". An empty rest of the text makes at() throw, and the checks below throw for a bad
// letter or a missing octave.
int noteNumber(std::string_view s, size_t& pos) {
    static const int kPc[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    const char letter = s.at(pos++);
    if (letter < 'A' || letter > 'G') throw std::runtime_error("bad note letter in " + std::string(s));
    // A sharp or flat may push the pitch class to 12 or -1. That is intended, as the octave
    // formula carries it over: Cb4 becomes 59, the same key as B3.
    int pc = kPc[letter - 'A'];
    if (pos < s.size() && s[pos] == '#') {
        ++pc;
        ++pos;
    } else if (pos < s.size() && s[pos] == 'b') {
        --pc;
        ++pos;
    }
    int octave = 0;
    bool any = false;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
        octave = octave * 10 + (s[pos++] - '0');
        any = true;
    }
    if (!any) throw std::runtime_error("note without octave in " + std::string(s));
    // The octave is counted so that C4 is 60 and A4 is 69, the numbering mtof() expects. Bb3, for
    // example, is 12 * 4 + 10 = 58.
    return 12 * (octave + 1) + pc;
}

// "C5+E5/2 r/1 G5/1" from beat 0 gives C5 and E5 together at beat 0 with length 2, and G5 at beat
// 3. Notes come out in the order of the text, which is also the order in which play() draws their
// random offsets.
std::vector<Note> seq(std::string_view text, double startBeat, int transpose = 0, double vel = 1.0) {
    std::vector<Note> out;
    std::istringstream in{std::string(text)};
    std::string tok;
    double beat = startBeat;
    while (in >> tok) {
        // Bar lines are for the reader alone. They are not checked against the metre, so a wrong
        // length in one bar moves everything after it.
        if (tok == "|") continue;
        const size_t slash = tok.find('/');
        if (slash == std::string::npos) throw std::runtime_error("note without length: " + tok);
        const double len = std::stod(tok.substr(slash + 1));
        const std::string head = tok.substr(0, slash);
        if (head != "r") {
            size_t pos = 0;
            while (pos < head.size()) {
                out.push_back({beat, len, noteNumber(head, pos) + transpose, vel});
                if (pos < head.size() && head[pos] == '+') ++pos;
            }
        }
        // Advances once per token, after all notes of a chord have been added, and for rests as
        // well; that is what makes joined notes start together.
        beat += len;
    }
    return out;
}

// iv holds semitones above the root, which is a pitch class from 0 to 11 without octave. voicing()
// and rootAbove() choose the octave later.
struct Chord {
    double beat, len;
    int root;  // pitch class
    std::vector<int> iv;
};

Chord parseChord(const std::string& name, double beat, double len) {
    size_t pos = 0;
    // noteNumber() insists on an octave, so the root letter with its accidental gets a dummy "0".
    // For "F#m" the probe is "F#0", which gives pitch class 6.
    const std::string probe = name.substr(0, name.size() > 1 && (name[1] == '#' || name[1] == 'b') ? 2 : 1) + "0";
    const int root = (noteNumber(probe, pos) % 12 + 12) % 12;
    // The probe is one character longer than the root's name because of that zero, hence the minus
    // 1: for "F#m" the rest begins at 2 and is "m". An empty rest means a plain major chord.
    const std::string q = name.substr(probe.size() - 1);
    std::vector<int> iv = {0, 4, 7};
    if (q == "m") iv = {0, 3, 7};
    else if (q == "7") iv = {0, 4, 7, 10};
    else if (q == "m7") iv = {0, 3, 7, 10};
    else if (q == "maj7") iv = {0, 4, 7, 11};
    else if (q == "sus4") iv = {0, 5, 7};
    else if (q == "dim") iv = {0, 3, 6};
    else if (!q.empty()) throw std::runtime_error("unknown chord " + name);
    return {beat, len, root, iv};
}

// The chords in one bar share it equally: "Gm C" in a bar of four beats gives two beats to each. A
// bar with nothing in it is skipped and takes no time.
std::vector<Chord> progression(std::string_view text, double startBeat, double barBeats = 4.0) {
    std::vector<Chord> out;
    std::string bar;
    std::istringstream bars{std::string(text)};
    double beat = startBeat;
    while (std::getline(bars, bar, '|')) {
        std::istringstream in(bar);
        std::vector<std::string> names;
        std::string name;
        while (in >> name) names.push_back(name);
        if (names.empty()) continue;
        const double each = barBeats / double(names.size());
        for (const std::string& n : names) {
            out.push_back(parseChord(n, beat, each));
            beat += each;
        }
    }
    return out;
}

template <class T>
void append(std::vector<T>& to, const std::vector<T>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

// The chord's tones in a close voicing around `center`.
std::vector<int> voicing(const Chord& c, int center) {
    std::vector<int> out;
    // Tones fall between center - 6 and center + 5, so neighbouring chords stay in one register
    // and move by small steps. F major around 62 gives 57, 60 and 65, which is A, C, F: the root
    // need not be the lowest tone.
    const int low = center - 6;
    for (int iv : c.iv) {
        const int pc = (c.root + iv) % 12;
        out.push_back(low + (((pc - low) % 12) + 12) % 12);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The chord's root at or above `low`, or its interval `iv` above that root.
int rootAbove(const Chord& c, int low, int iv = 0) { return low + (((c.root - low) % 12) + 12) % 12 + iv; }

struct Tempo {
    double bpm;
    // At 120 bpm a beat lasts 0.5 s. The loops have to use the same bpm here as in catalogue(),
    // where the buffer length is computed from it; otherwise the last bar would not end at the
    // loop point.
    double sec(double beats) const { return beats * 60.0 / bpm; }
};

using Voice = std::function<void(double t0, double dur, double freq, double vel)>;

// Plays notes with a touch of human timing and dynamics.
void play(const std::vector<Note>& notes, const Tempo& tp, Rng& rng, const Voice& voice, double legato = 0.92,
          double humanize = 0.003) {
    for (const Note& n : notes) {
        // Two numbers are drawn per note, even when humanize is 0, so switching the timing offset
        // off leaves the loudness variation as it was. Each note moves by at most humanize seconds
        // either way.
        const double jitter = humanize * rng.bipolar();
        // legato shortens the sounding time, not the distance to the next note: with 0.92 a
        // one-beat note at 120 bpm is held for 0.46 s. Loudness varies by up to 6 percent.
        voice(tp.sec(n.beat) + jitter, tp.sec(n.len) * legato, mtof(n.midi), n.vel * (1.0 + 0.06 * rng.bipolar()));
    }
}

// Calls fn(beat, symbol) for every non-'.' step of a pattern repeated over `bars` bars.
template <class F>
void steps(std::string_view pat, double startBeat, int bars, F&& fn, double barBeats = 4.0) {
    // The length of the pattern sets the grid: 16 characters over four beats are sixteenth notes,
    // so "x.......x.x....." strikes at beats 0, 2 and 2.5 of a bar.
    const double step = barBeats / double(pat.size());
    for (int b = 0; b < bars; ++b)
        for (size_t i = 0; i < pat.size(); ++i)
            if (pat[i] != '.') fn(startBeat + b * barBeats + double(i) * step, pat[i]);
}

// ------------------------------------------------------------------------------------------------
// Send effects and mastering.

// Reverb after the classic parallel-comb, series-allpass design; the two channels use slightly
// different lengths for width. A looping buffer is run twice so the tail of the end reaches the start.
void reverb(const Buffer& in, Buffer& out, double room, double damp) {
    static const int kCombs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int kAllpasses[4] = {556, 441, 341, 225};
    struct Comb {
        std::vector<float> buf;
        size_t i = 0;
        float store = 0;
    };
    struct Allpass {
        std::vector<float> buf;
        size_t i = 0;
    };
    for (int ch = 0; ch < 2; ++ch) {
        // The right channel's delay lines are 23 samples longer, while both channels are fed the
        // same mono sum. That difference alone makes the tail stereo.
        const int spread = ch == 0 ? 0 : 23;
        std::vector<Comb> combs(8);
        std::vector<Allpass> aps(4);
        for (int c = 0; c < 8; ++c) combs[size_t(c)].buf.assign(size_t(kCombs[c] + spread), 0.f);
        for (int a = 0; a < 4; ++a) aps[size_t(a)].buf.assign(size_t(kAllpasses[a] + spread), 0.f);
        const float fb = float(room), dmp = float(damp);
        // The first pass over a loop merely fills the delay lines with the tail of the end; its
        // output is thrown away and the second pass is the one kept.
        const int passes = in.loop ? 2 : 1;
        const long long n = in.size();
        std::vector<float>& dst = ch == 0 ? out.l : out.r;
        for (int pass = 0; pass < passes; ++pass) {
            for (long long k = 0; k < n; ++k) {
                // Eight combs are added up and each feeds back on itself, so the input is turned
                // down strongly first.
                const float x = (in.l[size_t(k)] + in.r[size_t(k)]) * 0.015f;
                float acc = 0.f;
                for (Comb& c : combs) {
                    const float y = c.buf[c.i];
                    // A low-pass inside the feedback path: the larger damp is, the faster high
                    // tones die. room is the gain per trip and has to stay below 1. In the
                    // shortest comb, 1116 samples or 25 ms, a room of 0.82 takes about 0.9 s to
                    // fall by 60 dB, and 0.6 about 0.35 s, before damping.
                    c.store = y * (1.f - dmp) + c.store * dmp;
                    c.buf[c.i] = x + c.store * fb;
                    c.i = (c.i + 1) % c.buf.size();
                    acc += y;
                }
                for (Allpass& a : aps) {
                    const float b = a.buf[a.i];
                    // The allpass stages multiply the number of reflections while leaving the tone
                    // balance roughly alone, turning the separate comb echoes into a dense tail.
                    a.buf[a.i] = acc + b * 0.5f;
                    a.i = (a.i + 1) % a.buf.size();
                    acc = b - acc;
                }
                // Added to the destination, which already holds the dry signal. in and out must
                // have the same length.
                if (pass == passes - 1) dst[size_t(k)] += acc;
            }
        }
    }
}

// Ping-pong echo with a darkening feedback path.
void echo(const Buffer& in, Buffer& out, double seconds, double feedback) {
    // At least one sample, since the write position is taken modulo d.
    const size_t d = size_t(std::max<long long>(1, toIndex(seconds)));
    std::vector<double> dl(d, 0.0), dr(d, 0.0);
    OnePole tone;
    size_t w = 0;
    const int passes = in.loop ? 2 : 1;
    const long long n = in.size();
    for (int pass = 0; pass < passes; ++pass) {
        for (long long k = 0; k < n; ++k) {
            const double x = 0.5 * (in.l[size_t(k)] + in.r[size_t(k)]);
            const double yl = dl[w], yr = dr[w];
            // The input goes to the left line alone and the right line is fed by the left, so the
            // repeats alternate. With 0.375 s and feedback 0.35 the left answers at 0.375 s in
            // full, the right at 0.75 s with 0.35, the left again at 1.125 s with about 0.12 and
            // duller.
            dl[w] = x + tone.low(yr, 3500.0) * feedback;
            // Uses yl as read at the start of the step. Both lines are read before either is
            // written, since they share the position w.
            dr[w] = yl * feedback;
            w = (w + 1) % d;
            if (pass == passes - 1) {
                out.l[size_t(k)] += float(yl);
                out.r[size_t(k)] += float(yr);
            }
        }
    }
}

// Sums the buses into one stereo buffer and takes out sub-audio rumble.
Buffer mixdown(Mix& m) {
    // The copy brings the loop flag with it, and the later stages depend on that flag to decide
    // whether to wrap round.
    Buffer out = m.dry;
    reverb(m.rev, out, m.roomSize, m.damp);
    echo(m.echo, out, m.echoSeconds, m.echoFeedback);
    for (int ch = 0; ch < 2; ++ch) {
        std::vector<float>& v = ch == 0 ? out.l : out.r;
        OnePole lp;
        // For a loop, the first pass brings the low-pass to the state it has at the end of the
        // piece, and the second overwrites the result. Otherwise the filter would settle anew at
        // the loop point and leave a small step there.
        const int passes = out.loop ? 2 : 1;
        std::vector<float> res(v.size());
        for (int pass = 0; pass < passes; ++pass)
            for (size_t k = 0; k < v.size(); ++k) res[k] = float(v[k] - lp.low(v[k], 22.0));
        v = res;
    }
    return out;
}

double peakOf(const Buffer& b) {
    double p = 0;
    for (size_t k = 0; k < b.l.size(); ++k) p = std::max({p, double(std::fabs(b.l[k])), double(std::fabs(b.r[k]))});
    return p;
}

double rmsOf(const Buffer& b) {
    double s = 0;
    for (size_t k = 0; k < b.l.size(); ++k) s += double(b.l[k]) * b.l[k] + double(b.r[k]) * b.r[k];
    // Averages over both channels, hence the factor 2; an empty buffer reports 0 and avoids
    // dividing by zero.
    return b.l.empty() ? 0.0 : std::sqrt(s / (2.0 * double(b.l.size())));
}

void scale(Buffer& b, double g) {
    for (size_t k = 0; k < b.l.size(); ++k) {
        b.l[k] = float(b.l[k] * g);
        b.r[k] = float(b.r[k] * g);
    }
}

// Look-ahead peak limiter: the gain reaches its floor before a peak arrives and recovers slowly,
// so peaks are held under the ceiling without the crackle of clipping. Wraps round on loops.
void limit(Buffer& b, double ceiling) {
    // Works in four stages: the gain each sample needs, the lowest need within the coming 5 ms, a
    // slow recovery from it, and an average over the same 5 ms. Both channels get the same gain,
    // so the stereo image does not shift when one side is loud.
    const long long n = b.size();
    if (n == 0) return;
    const long long look = toIndex(0.005);
    // Share of the missing gain that is recovered per sample, with a time constant of 80 ms.
    const double release = 1.0 - std::exp(-1.0 / (0.08 * kRate));
    // Wraps indices for a loop and holds them at the ends for a one-shot, so the windows below may
    // reach outside the buffer.
    auto at = [&](long long i) -> long long {
        if (b.loop) return ((i % n) + n) % n;
        return std::clamp(i, 0LL, n - 1);
    };
    std::vector<double> need(static_cast<size_t>(n));
    for (long long k = 0; k < n; ++k) {
        const double p = std::max(std::fabs(b.l[size_t(k)]), std::fabs(b.r[size_t(k)]));
        // For a ceiling of 0.84 a peak of 1.2 needs a gain of 0.7; samples already under the
        // ceiling need 1.
        need[size_t(k)] = p > ceiling ? ceiling / p : 1.0;
    }
    // Minimum of the need over the next `look` samples (monotonic deque).
    std::vector<double> ahead(static_cast<size_t>(n));
    // Holds candidates for the minimum with their positions, values rising from front to back. A
    // new value removes larger ones behind which it arrives, as they can no longer be the minimum,
    // so each sample enters and leaves once and the pass stays linear.
    std::deque<std::pair<long long, double>> dq;
    auto needAt = [&](long long i) { return (b.loop || (i >= 0 && i < n)) ? need[size_t(at(i))] : 1.0; };
    // Fills the window for sample 0, positions 0 to look inclusive. The main loop then adds the
    // position needed for the next sample at the end of each turn, so the deque is not empty when
    // its front is read.
    for (long long i = 0; i <= look; ++i) {
        const double v = needAt(i);
        while (!dq.empty() && dq.back().second >= v) dq.pop_back();
        dq.push_back({i, v});
    }
    for (long long k = 0; k < n; ++k) {
        while (dq.front().first < k) dq.pop_front();
        ahead[size_t(k)] = dq.front().second;
        const long long ni = k + look + 1;
        const double v = needAt(ni);
        while (!dq.empty() && dq.back().second >= v) dq.pop_back();
        dq.push_back({ni, v});
    }
    // Release smoothing (twice round a loop so the start sees the end), then a box average of the
    // look-ahead length, which never rises above the need of the sample it lands on.
    std::vector<double> smooth(static_cast<size_t>(n));
    double g = 1.0;
    for (int pass = 0; pass < (b.loop ? 2 : 1); ++pass) {
        for (long long k = 0; k < n; ++k) {
            // Drops at once when a lower gain is needed and climbs back slowly, so smooth stays at
            // or below ahead at each sample.
            g = std::min(ahead[size_t(k)], g + (1.0 - g) * release);
            smooth[size_t(k)] = g;
        }
    }
    double sum = 0;
    // Starting sum for sample 0, reaching back look samples. Before the start of a one-shot the
    // gain counts as 1; in a loop those samples come from its end.
    for (long long i = -look; i <= 0; ++i) sum += (b.loop || i >= 0) ? smooth[size_t(at(i))] : 1.0;
    for (long long k = 0; k < n; ++k) {
        // The average covers the gains at k - look up to k. Each of them already looked ahead as
        // far as k and so is no higher than what k needs; the mean cannot be higher either. It
        // also turns the sudden drop into a 5 ms ramp.
        const double gk = sum / double(look + 1);
        b.l[size_t(k)] = float(b.l[size_t(k)] * gk);
        b.r[size_t(k)] = float(b.r[size_t(k)] * gk);
        const long long out = k - look;
        sum -= (b.loop || out >= 0) ? smooth[size_t(at(out))] : 1.0;
        sum += smooth[size_t(at(k + 1))];
    }
    // Float rounding of the average can leave a peak a hair above the ceiling.
    for (size_t k = 0; k < b.l.size(); ++k) {
        b.l[k] = std::clamp(b.l[k], float(-ceiling), float(ceiling));
        b.r[k] = std::clamp(b.r[k], float(-ceiling), float(ceiling));
    }
}

// Music: bring the RMS to the target, with the limiter holding the peaks under the ceiling.
Buffer masterMusic(const Buffer& raw, double rmsDb, double ceilingDb) {
    // First guess without the limiter: -18 dB is 0.126, so a raw RMS of 0.05 gives a gain of about
    // 2.5. The lower bound avoids a division by zero on silence.
    double g = dbToGain(rmsDb) / std::max(rmsOf(raw), 1e-9);
    Buffer out;
    for (int iter = 0; iter < 5; ++iter) {
        // Each round starts again from the raw mix with a corrected gain, so the limiter is
        // applied once to what is returned and does not pile up. If limiting leaves the RMS half a
        // decibel short, the next round raises the gain by that half.
        out = raw;
        scale(out, g);
        limit(out, dbToGain(ceilingDb));
        g *= dbToGain(rmsDb) / std::max(rmsOf(out), 1e-9);
    }
    return out;
}

// Cuts a one-shot after the point where it has died away, and fades its last moments.
void trimTail(Buffer& b, double thresholdDb = -60.0) {
    // The threshold is relative to the sound's own peak, so the cut does not depend on the level
    // before mastering: -60 dB means a thousandth of the peak.
    const double thr = peakOf(b) * dbToGain(thresholdDb);
    long long last = b.size() - 1;
    while (last > 0 && std::fabs(b.l[size_t(last)]) < thr && std::fabs(b.r[size_t(last)]) < thr) --last;
    // Keeps 10 ms after the last sample above the threshold, but not more than there is. The fade
    // is longer than that, so it also covers the last 20 ms of audible sound.
    const long long keep = std::min(b.size(), last + toIndex(0.01));
    b.l.resize(size_t(keep));
    b.r.resize(size_t(keep));
    const long long fade = std::min(keep, toIndex(0.03));
    for (long long k = 0; k < fade; ++k) {
        // k counts backwards from the end, so the very last sample is multiplied by 0 and the gain
        // rises towards the front.
        const double g = double(k) / double(fade);
        const size_t i = size_t(keep - 1 - k);
        b.l[i] = float(b.l[i] * g);
        b.r[i] = float(b.r[i] * g);
    }
}

// ------------------------------------------------------------------------------------------------
// Output.

void writeWav(const fs::path& path, const Buffer& b, int channels) {
    std::ofstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot write " + path.string());
    const uint32_t frames = uint32_t(b.l.size());
    const uint32_t dataBytes = frames * uint32_t(channels) * 2u;
    // Bytes are written out one by one, lowest first, as WAV requires, so the result does not
    // depend on the byte order of the machine.
    auto u32 = [&](uint32_t v) {
        const char c[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
        f.write(c, 4);
    };
    auto u16 = [&](uint16_t v) {
        const char c[2] = {char(v & 0xff), char((v >> 8) & 0xff)};
        f.write(c, 2);
    };
    f.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 36 bytes of header remain plus the samples.
    u32(36u + dataBytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(uint16_t(channels));
    u32(kRate);
    u32(uint32_t(kRate * channels * 2));
    u16(uint16_t(channels * 2));
    u16(16);
    f.write("data", 4);
    u32(dataBytes);
    auto sample = [&](double v) {
        // Clamped before rounding so that a value beyond 1.0 cannot wrap to the opposite sign.
        // Full scale maps to 32767 on both sides.
        const long s = std::lround(std::clamp(v, -1.0, 1.0) * 32767.0);
        u16(uint16_t(int16_t(s)));
    };
    for (uint32_t k = 0; k < frames; ++k) {
        // A mono file takes the left channel alone; render() has made both sides equal for the
        // sounds it marks as mono.
        if (channels == 1) {
            sample(b.l[k]);
        } else {
            sample(b.l[k]);
            sample(b.r[k]);
        }
    }
}

// Wraps a string as one shell word for std::system, so spaces in paths work. A single quote cannot
// appear inside single quotes, so it closes them, adds an escaped quote and opens them again: a'b
// becomes 'a'\''b'.
std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// ------------------------------------------------------------------------------------------------
// The pieces.

enum class Kind { Loop, Jingle, Effect };

// What a piece receives. rng is the same generator that m.rng points to, so draws made by the
// piece and by its instruments come from one sequence, and their order matters.
struct Ctx {
    Mix& m;
    Rng& rng;
};

struct Sound {
    // The name is used as the file name, as the seed of the noise and by --only, so changing it
    // affects all three.
    std::string name;
    Kind kind;
    double seconds;  // loop length, or the buffer length of a one-shot before its tail is trimmed
    std::string what;
    std::function<void(Ctx&)> make;
    double roomSize = 0.82;
    double echoSeconds = 0.375;
};

// --- music ---------------------------------------------------------------------------------------

// Menu: a sunny F major tune on marimba over plucked arpeggios, round bass and light percussion.
void songMenu(Ctx& c) {
    Mix& m = c.m;
    Rng& rng = c.rng;
    // 96 beats at 120 bpm are 48 s, the length catalogue() reserves: progA twice and progB once,
    // 32 beats each. The later loops are laid out in the same way.
    const Tempo tp{120};
    const char* progA = "F | Dm | Bb | C | F | Dm | Gm C | F";
    const char* progB = "Bb | C | Am | Dm | Bb | C | Gm | C7";
    const char* melA =
        "C5/.5 F5/.5 A5/1 G5/.5 F5/.5 C5/1 | D5/.5 F5/.5 A5/1 G5/1 F5/1 | D5/.5 F5/.5 Bb5/1 A5/.5 G5/.5 F5/1 |"
        " E5/1 G5/1 C5/2 | C5/.5 F5/.5 A5/1 C6/1 A5/1 | Bb5/.5 A5/.5 F5/1 D5/1 F5/1 |"
        " G5/1 Bb5/1 A5/.5 G5/.5 E5/1 | F5/3 r/1";
    const char* melB =
        "D6/1.5 C6/.5 Bb5/1 F5/1 | G5/1.5 A5/.5 Bb5/1 G5/1 | C6/1.5 Bb5/.5 A5/1 E5/1 | F5/1.5 E5/.5 D5/2 |"
        " D5/.5 F5/.5 Bb5/1 D6/1 C6/1 | Bb5/.5 A5/.5 G5/1 E5/1 C5/1 | D5/.5 G5/.5 Bb5/1 A5/1 G5/1 |"
        " E5/1 G5/1 Bb5/1 C6/1";
    std::vector<Chord> prog = progression(progA, 0);
    append(prog, progression(progA, 32));
    append(prog, progression(progB, 64));

    const Out mel{&m, 0.9, 0.0, 0.22, 0.14};
    const Out glk{&m, 0.30, 0.2, 0.3, 0.1};
    const Out fl{&m, 0.45, -0.15, 0.3, 0.1};
    auto mar = [&](double t, double d, double f, double v) { marimba(mel, t, d, f, v); };
    play(seq(melA, 0), tp, rng, mar);
    play(seq(melA, 32), tp, rng, mar);
    // The second time round, a glockenspiel doubles the tune an octave higher. Its notes ring for
    // a fixed time, so the duration is ignored.
    play(seq(melA, 32, 12), tp, rng, [&](double t, double, double f, double v) { glock(glk, t, f, v); });
    play(seq(melB, 64), tp, rng, mar);
    // The flute draws its own timing offsets, so it does not start at exactly the same instant as
    // the marimba and the two sound like two players.
    play(seq(melB, 64), tp, rng, [&](double t, double d, double f, double v) { flute(fl, t, d, f, v); }, 0.97);

    // Plucked arpeggio in eighths, up and down the chord.
    const Out arp{&m, 0.38, -0.35, 0.2, 0.0};
    const int order[8] = {0, 1, 2, 3, 2, 1, 2, 1};
    for (const Chord& ch : prog) {
        std::vector<int> tones = voicing(ch, 62);
        // Adds the lowest tone an octave up, giving four tones for a triad and five for C7. The
        // modulo further down keeps the step within either size.
        tones.push_back(tones[0] + 12);
        const int n = int(std::lround(ch.len * 2));
        for (int i = 0; i < n; ++i) {
            const double beat = ch.beat + i * 0.5;
            // The place in the figure comes from the absolute beat and not from i, so the
            // up-and-down shape runs on when a bar is split between two chords.
            const int step = order[int(std::lround(beat * 2)) % 8];
            pluck(arp, tp.sec(beat) + 0.003 * rng.bipolar(), tp.sec(0.45), mtof(tones[size_t(step) % tones.size()]),
                  0.8 + 0.1 * rng.bipolar(), 0.0, 0.45);
        }
    }

    // Bass: root and fifth with a little skip.
    const Out bs{&m, 0.85, 0.0, 0.02, 0.0};
    for (const Chord& ch : prog) {
        // Places the root between 36 and 47, so the bass stays within one octave whatever the
        // chord is; the fifth and the octave are counted up from there.
        const int r = rootAbove(ch, 36);
        // Full bars get the skipping five-note figure. The half bars of "Gm C" get a three-note
        // one that fits into two beats, since the long figure would run into the next chord.
        if (ch.len >= 4) {
            bass(bs, tp.sec(ch.beat), tp.sec(0.9), mtof(r), 1.0);
            bass(bs, tp.sec(ch.beat + 1.5), tp.sec(0.45), mtof(r + 7), 0.8);
            bass(bs, tp.sec(ch.beat + 2), tp.sec(0.9), mtof(r), 0.9);
            bass(bs, tp.sec(ch.beat + 3), tp.sec(0.45), mtof(r + 12), 0.75);
            bass(bs, tp.sec(ch.beat + 3.5), tp.sec(0.45), mtof(r + 7), 0.8);
        } else {
            bass(bs, tp.sec(ch.beat), tp.sec(0.9), mtof(r), 1.0);
            bass(bs, tp.sec(ch.beat + 1), tp.sec(0.45), mtof(r + 7), 0.8);
            bass(bs, tp.sec(ch.beat + 1.5), tp.sec(0.45), mtof(r + 12), 0.75);
        }
    }

    // Pad under the B section only, so it opens up.
    const Out pd{&m, 0.9, 0.0, 0.35, 0.0};
    // The B part starts at beat 64. The held time is cut by 50 ms, and the 0.6 s release of the
    // pad then bridges the change to the next chord.
    for (const Chord& ch : prog)
        if (ch.beat >= 64)
            for (int note : voicing(ch, 60)) pad(pd, tp.sec(ch.beat), tp.sec(ch.len) - 0.05, mtof(note), 0.8);

    // Percussion.
    const Out dr{&m, 0.9, 0.0, 0.08, 0.0};
    steps("x.......x.x.....", 0, 24, [&](double b, char) { kick(dr, tp.sec(b), 0.75); });
    steps("....x.......x...", 0, 24, [&](double b, char) { clap(dr, tp.sec(b), 0.45, 0.1); });
    // The pattern alternates soft and loud strokes, so the accents fall on the second and fourth
    // sixteenth of each beat and push the rhythm forward.
    steps("xoxoxoxoxoxoxoxo", 0, 24,
          [&](double b, char s) { shaker(dr, tp.sec(b) + 0.002 * rng.bipolar(), s == 'o' ? 0.7 : 0.4); });
    // A small fill in the last bar leads back into the top.
    for (int i = 0; i < 4; ++i) tom(dr, tp.sec(94 + i * 0.5), mtof(55 - i * 3), 0.5, 0.3 - i * 0.2);
}

// Stage music: bouncy G major, square lead, full drum groove.
void songGame(Ctx& c) {
    Mix& m = c.m;
    Rng& rng = c.rng;
    // 96 beats at 132 bpm give 43.64 s, which has to agree with the bpm in catalogue().
    const Tempo tp{132};
    const char* progA = "G | D | Em | C | G | D | C D | G";
    const char* progB = "C | D | Bm | Em | Am | D | C | D";
    const char* melA =
        "G5/.5 r/.25 G5/.25 B5/.5 D6/.5 B5/.5 G5/.5 A5/.5 B5/.5 | A5/.75 F#5/.25 r/.5 D5/.5 F#5/.5 A5/.5 D6/1 |"
        " B5/.5 G5/.5 E5/.5 G5/.5 B5/.5 C6/.5 B5/1 | A5/.5 G5/.5 E5/.5 C5/.5 E5/1 G5/1 |"
        " G5/.5 r/.25 G5/.25 B5/.5 D6/.5 G6/1 F#6/.5 E6/.5 | D6/.5 C6/.5 A5/1 F#5/1 A5/1 |"
        " E6/.5 D6/.5 C6/.5 B5/.5 A5/.5 B5/.5 C6/.5 F#5/.5 | G5/1.5 D5/.5 G5/1 r/1";
    const char* melB =
        "E5/.5 G5/.5 C6/.5 E6/1 D6/.5 C6/1 | D6/.5 A5/.5 F#5/.5 A5/1 D6/.5 F#6/1 |"
        " F#6/.5 D6/.5 B5/.5 D6/1 B5/.5 F#5/1 | G5/.5 B5/.5 E6/1 D6/1 B5/1 |"
        " C6/.5 A5/.5 E5/.5 A5/1 C6/.5 E6/1 | F#6/.5 E6/.5 D6/.5 C6/.5 A5/1 F#5/1 |"
        " G5/.5 A5/.5 C6/.5 E6/.5 G6/1 E6/1 | F#6/1 E6/.5 D6/.5 C6/.5 A5/.5 F#5/1";
    std::vector<Chord> prog = progression(progA, 0);
    append(prog, progression(progA, 32));
    append(prog, progression(progB, 64));

    const Out ld{&m, 0.85, 0.05, 0.18, 0.16};
    const Out bl{&m, 0.35, -0.25, 0.3, 0.1};
    auto sq = [&](double t, double d, double f, double v) { lead(ld, t, d, f, v); };
    // The tune is written an octave above where the lead plays it. The same text is then used
    // unshifted for the bell in the repeat, which puts the bell an octave over the lead.
    play(seq(melA, 0, -12), tp, rng, sq, 0.85);
    play(seq(melA, 32, -12), tp, rng, sq, 0.85);
    play(seq(melA, 32), tp, rng, [&](double t, double d, double f, double v) { bell(bl, t, d, f, v, 0.0, 3.5, 1.5, 0.35); });
    play(seq(melB, 64, -12), tp, rng, sq, 0.85);
    play(seq(melB, 64), tp, rng, [&](double t, double d, double f, double v) { marimba(bl, t, d, f, v * 1.3); });

    // Bass in bouncing octaves.
    const Out bs{&m, 0.8, 0.0, 0.02, 0.0};
    for (const Chord& ch : prog) {
        const int r = rootAbove(ch, 38);
        const int n = int(std::lround(ch.len * 2));
        // Even eighths play the root and odd ones its octave, a little softer, so the beat keeps
        // the weight and the offbeat bounces.
        for (int i = 0; i < n; ++i) bass(bs, tp.sec(ch.beat + i * 0.5), tp.sec(0.4), mtof(r + (i % 2) * 12), i % 2 ? 0.75 : 1.0);
    }

    // Plucked offbeat chords (the "skank") and a quiet pad.
    const Out ch8{&m, 0.32, 0.35, 0.15, 0.0};
    const Out pd{&m, 0.55, 0.0, 0.3, 0.0};
    for (const Chord& ch : prog) {
        // The chords fall on the second half of each beat, between the bass notes on the beat.
        // Their tones start 4 ms apart from the lowest up, like a quick strum.
        const std::vector<int> tones = voicing(ch, 64);
        const int n = int(std::lround(ch.len));
        for (int i = 0; i < n; ++i)
            for (size_t j = 0; j < tones.size(); ++j)
                pluck(ch8, tp.sec(ch.beat + i + 0.5) + 0.004 * double(j), tp.sec(0.3), mtof(tones[j]), 0.6, 0.0, 0.6);
        for (int note : voicing(ch, 57)) pad(pd, tp.sec(ch.beat), tp.sec(ch.len) - 0.05, mtof(note), 0.7, 1400.0);
    }

    const Out dr{&m, 0.85, 0.0, 0.07, 0.0};
    steps("x...x...x...x...", 0, 24, [&](double b, char) { kick(dr, tp.sec(b), 0.8); });
    steps("....x.......x...", 0, 24, [&](double b, char) { snare(dr, tp.sec(b), 0.7); });
    steps("xxxxxxxxxxxxxxox", 0, 24, [&](double b, char s) {
        // The positions are multiples of 0.25 and exact in binary, so the remainder is 0 or 0.25
        // and the small tolerance is enough. Eighths are louder than the sixteenths between them,
        // and the 'o' at beat 3.5 opens the hat.
        const bool on8 = std::fmod(b, 0.5) < 1e-6;
        hat(dr, tp.sec(b) + 0.002 * rng.bipolar(), s == 'o' ? 0.7 : (on8 ? 0.55 : 0.3), s == 'o');
    });
    crash(dr, tp.sec(0), 0.6);
    crash(dr, tp.sec(64), 0.6);
    // Four snare strokes on the last beat, growing from 0.35 to 0.71, lead into the crash that
    // opens the loop again.
    for (int i = 0; i < 4; ++i) snare(dr, tp.sec(95 + i * 0.25), 0.35 + 0.12 * i, -0.1);
}

// Boss: D minor at a gallop, saw bass ostinato, brass theme, timpani and toms.
void songBoss(Ctx& c) {
    Mix& m = c.m;
    Rng& rng = c.rng;
    const Tempo tp{144};
    const char* progA = "Dm | Dm | Bb | C | Dm | Dm | Bb | A";
    const char* progB = "Gm | Dm | Bb | A | Gm | Dm | Eb | A";
    const char* melA =
        "D5/1.5 A4/.5 D5/1 E5/1 | F5/1.5 E5/.5 D5/1 C5/1 | D5/1.5 Bb4/.5 F5/1 D5/1 | E5/1 G5/1 E5/1 C5/1 |"
        " A5/1.5 G5/.5 F5/1 E5/1 | F5/.5 E5/.5 D5/.5 E5/.5 F5/1 A5/1 | Bb5/1.5 A5/.5 G5/1 F5/1 | E5/2 C#5/1 A4/1";
    const char* melB =
        "G5/1.5 F5/.5 D5/1 Bb4/1 | A4/1.5 D5/.5 F5/1 A5/1 | Bb5/1.5 A5/.5 F5/1 D5/1 | C#5/1.5 E5/.5 A5/2 |"
        " D6/1.5 C6/.5 Bb5/1 G5/1 | A5/1.5 G5/.5 F5/1 D5/1 | Eb5/1.5 G5/.5 Bb5/1 G5/1 | A5/1 G5/.5 F5/.5 E5/1 C#5/1";
    std::vector<Chord> prog = progression(progA, 0);
    append(prog, progression(progA, 32));
    append(prog, progression(progB, 64));

    const Out br{&m, 0.95, 0.0, 0.2, 0.1};
    const Out bl{&m, 0.3, 0.3, 0.3, 0.0};
    auto horn = [&](double t, double d, double f, double v) { brass(br, t, d, f, v); };
    play(seq(melA, 0, -12), tp, rng, horn, 0.9);
    // In the repeat the theme sounds in two octaves at once. Each call draws separate offsets, so
    // the two horns are not locked together.
    play(seq(melA, 32), tp, rng, horn, 0.9);
    play(seq(melA, 32, -12), tp, rng, horn, 0.9);
    play(seq(melB, 64), tp, rng, horn, 0.9);
    play(seq(melB, 64, 12), tp, rng, [&](double t, double d, double f, double v) { bell(bl, t, d, f, v * 0.7, 0.0, 3.5, 1.2, 0.3); });

    // Galloping saw bass: eighths on the root with octave kicks.
    const Out bs{&m, 0.8, 0.0, 0.0, 0.0};
    // Semitones above the root for the eight eighths of a bar: the octave on the third and sixth
    // breaks them into groups, and the fifth at the end leads on to the next bar.
    const int shape[8] = {0, 0, 12, 0, 0, 12, 0, 7};
    for (const Chord& ch : prog) {
        const int r = rootAbove(ch, 33);
        const int n = int(std::lround(ch.len * 2));
        for (int i = 0; i < n; ++i) sawBass(bs, tp.sec(ch.beat + i * 0.5), tp.sec(0.36), mtof(r + shape[i % 8]), i % 4 == 0 ? 1.0 : 0.8);
    }

    // Staccato string ostinato and a dark sustained pad.
    const Out st{&m, 0.6, 0.0, 0.2, 0.0};
    const Out pd{&m, 0.6, 0.0, 0.3, 0.0};
    for (const Chord& ch : prog) {
        const std::vector<int> tones = voicing(ch, 62);
        const int n = int(std::lround(ch.len * 2));
        for (int i = 0; i < n; ++i) {
            // Steps through the chord as low, middle, low, high: for i = 0, 1, 2, 3 the tones are
            // 0, 1, 0 and 2. The modulo keeps the index valid whatever the chord's size is.
            const int note = tones[size_t(i % 2 == 0 ? 0 : (i % 4 == 1 ? 1 : 2)) % tones.size()];
            strings(st, tp.sec(ch.beat + i * 0.5), tp.sec(0.22), mtof(note), i % 2 ? 0.7 : 0.9);
        }
        // A cutoff of 1100 Hz, well below the pad's default of 1700, and a centre of 52 keep this
        // layer dark and beneath the strings.
        for (int note : voicing(ch, 52)) pad(pd, tp.sec(ch.beat), tp.sec(ch.len) - 0.05, mtof(note), 0.8, 1100.0);
    }

    const Out dr{&m, 0.9, 0.0, 0.1, 0.0};
    steps("x.....x.x.....x.", 0, 24, [&](double b, char) { kick(dr, tp.sec(b), 0.9); });
    steps("....x.......x...", 0, 24, [&](double b, char) { snare(dr, tp.sec(b), 0.75); });
    steps("x.x.x.x.x.x.x.x.", 0, 24, [&](double b, char) { hat(dr, tp.sec(b) + 0.002 * rng.bipolar(), 0.4); });
    // One stroke per chord, on its root between 38 and 49, so the drum also marks the harmony.
    for (const Chord& ch : prog) timpani(dr, tp.sec(ch.beat), mtof(rootAbove(ch, 38)), 0.7);
    for (double s : {0.0, 32.0, 64.0}) crash(dr, tp.sec(s), 0.7);
    // Tom run at the end of each eight bars.
    for (double end : {32.0, 64.0, 96.0})
        for (int i = 0; i < 6; ++i) tom(dr, tp.sec(end - 1.5 + i * 0.25), mtof(57 - i * 2), 0.55, 0.4 - i * 0.16);
}

// Hero mode: triumphant A major, brass fanfare theme, chiptune arpeggios, fast drums.
void songHero(Ctx& c) {
    Mix& m = c.m;
    Rng& rng = c.rng;
    // 96 beats at 152 bpm give 37.89 s. The tempo appears in catalogue() as well, and both must
    // change together.
    const Tempo tp{152};
    const char* progA = "A | D | A | E | F#m | D | B7 | E";
    const char* progB = "D | E | C#m | F#m | D | E | D | E";
    const char* melA =
        "E5/.5 A5/.5 C#6/.5 E6/1.5 C#6/.5 A5/.5 | F#6/1 E6/.5 D6/.5 A5/1 F#5/1 | E5/.5 A5/.5 C#6/.5 E6/1 A6/1.5 |"
        " G#6/1 F#6/.5 E6/.5 B5/2 | C#6/.5 A5/.5 F#5/.5 A5/.5 C#6/1 F#6/1 | F#6/.5 E6/.5 D6/.5 C#6/.5 D6/1 A5/1 |"
        " D#6/1 F#6/1 A6/1 F#6/1 | G#6/1.5 F#6/.5 E6/1 B5/1";
    const char* melB =
        "A5/.5 D6/.5 F#6/1 E6/.5 D6/.5 A5/1 | B5/.5 E6/.5 G#6/1 F#6/.5 E6/.5 B5/1 | C#6/.5 E6/.5 G#6/1 E6/1 C#6/1 |"
        " F#6/1.5 E6/.5 C#6/1 A5/1 | D6/.5 E6/.5 F#6/.5 A6/.5 F#6/1 D6/1 | E6/.5 F#6/.5 G#6/.5 B6/.5 G#6/1 E6/1 |"
        " F#6/.5 E6/.5 D6/.5 C#6/.5 B5/1 A5/1 | B5/1 C#6/.5 D6/.5 E6/1 G#5/1";
    std::vector<Chord> prog = progression(progA, 0);
    append(prog, progression(progA, 32));
    append(prog, progression(progB, 64));

    const Out br{&m, 0.9, -0.05, 0.2, 0.1};
    const Out bl{&m, 0.32, 0.25, 0.3, 0.1};
    auto horn = [&](double t, double d, double f, double v) { brass(br, t, d, f, v); };
    auto ding = [&](double t, double d, double f, double v) { bell(bl, t, d, f, v, 0.0, 3.5, 1.5, 0.3); };
    play(seq(melA, 0, -12), tp, rng, horn, 0.9);
    play(seq(melA, 32, -12), tp, rng, horn, 0.9);
    play(seq(melA, 32), tp, rng, ding);
    play(seq(melB, 64, -12), tp, rng, horn, 0.9);
    play(seq(melB, 64), tp, rng, ding);

    // Sixteenth-note chip arpeggios, up the chord.
    const Out ar{&m, 0.7, 0.3, 0.12, 0.12};
    for (const Chord& ch : prog) {
        std::vector<int> tones = voicing(ch, 69);
        // Four tones fill one beat of sixteenths exactly, so triads restart on the beat. B7 has
        // five with the added octave, and there the run shifts against the beat.
        tones.push_back(tones[0] + 12);
        const int n = int(std::lround(ch.len * 4));
        for (int i = 0; i < n; ++i)
            chip(ar, tp.sec(ch.beat + i * 0.25), tp.sec(0.2), mtof(tones[size_t(i) % tones.size()]), i % 4 == 0 ? 0.9 : 0.6);
    }

    const Out bs{&m, 0.8, 0.0, 0.0, 0.0};
    const Out st{&m, 0.6, 0.0, 0.3, 0.0};
    for (const Chord& ch : prog) {
        const int r = rootAbove(ch, 33);
        const int n = int(std::lround(ch.len * 2));
        for (int i = 0; i < n; ++i) bass(bs, tp.sec(ch.beat + i * 0.5), tp.sec(0.38), mtof(r + (i % 2) * 12), i % 2 ? 0.8 : 1.0);
        // Held for nearly the whole chord; the 80 ms taken off lets the release of one chord pass
        // under the attack of the next.
        for (int note : voicing(ch, 60)) strings(st, tp.sec(ch.beat), tp.sec(ch.len) - 0.08, mtof(note), 0.7);
    }

    const Out dr{&m, 0.85, 0.0, 0.07, 0.0};
    steps("x...x...x...x.x.", 0, 24, [&](double b, char) { kick(dr, tp.sec(b), 0.85); });
    // The 'o' at beat 1.75 is a quiet ghost stroke between the two main hits on beats 1 and 3,
    // counted from 0.
    steps("....x..o....x...", 0, 24, [&](double b, char s) { snare(dr, tp.sec(b), s == 'o' ? 0.25 : 0.75); });
    steps("xxxxxxxxxxxxxxxx", 0, 24, [&](double b, char) {
        const bool on8 = std::fmod(b, 0.5) < 1e-6;
        hat(dr, tp.sec(b) + 0.002 * rng.bipolar(), on8 ? 0.5 : 0.28);
    });
    for (double s : {0.0, 32.0, 64.0}) crash(dr, tp.sec(s), 0.65);
    // Eight strokes over the last two beats, from 0.3 up to 0.86, build up to the crash at the
    // start.
    for (int i = 0; i < 8; ++i) snare(dr, tp.sec(94 + i * 0.25), 0.3 + 0.08 * i);
}

// Stage won: a rising brass fanfare resolving on a bright C major chord with glockenspiel sparkle.
void jingleWin(Ctx& c) {
    Mix& m = c.m;
    Rng& rng = c.rng;
    const Tempo tp{130};
    const Out br{&m, 0.9, 0.0, 0.25, 0.0};
    const Out bl{&m, 0.35, 0.2, 0.35, 0.0};
    // Triplets are written as .333, .333 and .334 so that they add up to exactly one beat. The
    // long last note therefore begins on beat 4, where the kick, crash, timpani and the final bass
    // note are placed.
    const char* mel = "G4/.333 C5/.333 E5/.334 G5/1 E5/.5 G5/.5 A5/.333 B5/.333 D6/.334 C6/3";
    auto horn = [&](double t, double d, double f, double v) { brass(br, t, d, f, v); };
    play(seq(mel, 0), tp, rng, horn, 0.9, 0.0);
    // The second horn part also reaches its closing chord on beat 4: 1 + 1 + 1 + 0.5 + 0.5. Both
    // parts use a timing offset of 0, so the fanfare stays tight and its first note does not begin
    // before the buffer, where a one-shot would lose samples.
    play(seq("r/1 C5+E5/1 C5/1 F5+A5/.5 G5+B5/.5 E5+G5/3", 0, -12, 0.7), tp, rng, horn, 0.95, 0.0);
    play(seq(mel, 0, 12), tp, rng, [&](double t, double d, double f, double v) { bell(bl, t, d, f, v * 0.6, 0.0, 3.5, 1.4, 0.4); }, 0.9, 0.0);
    const Out pd{&m, 0.8, 0.0, 0.35, 0.0};
    // Bars of two beats here: the first two hold two chords of one beat each, and the C from beat
    // 4 on matches the end of the melody.
    for (const Chord& ch : progression("C C | F G | C | C", 0, 2.0))
        for (int note : voicing(ch, 60)) pad(pd, tp.sec(ch.beat), tp.sec(ch.len), mtof(note), 0.7, 2200.0);
    const Out bs{&m, 0.8, 0.0, 0.05, 0.0};
    bass(bs, tp.sec(0), tp.sec(1.9), mtof(36), 1.0);
    bass(bs, tp.sec(2), tp.sec(0.9), mtof(41), 0.9);
    bass(bs, tp.sec(3), tp.sec(0.9), mtof(43), 0.9);
    bass(bs, tp.sec(4), tp.sec(2.8), mtof(36), 1.0);
    const Out dr{&m, 0.85, 0.0, 0.15, 0.0};
    for (int b = 0; b < 3; ++b) kick(dr, tp.sec(b), 0.7);
    // Eight strokes, an eighth of a beat apart, grow from 0.25 to 0.74 and stop just before the
    // hit on beat 4.
    for (int i = 0; i < 8; ++i) snare(dr, tp.sec(3 + i * 0.125), 0.25 + 0.07 * i);
    kick(dr, tp.sec(4), 1.0);
    crash(dr, tp.sec(4), 0.8, 2.6);
    timpani(dr, tp.sec(4), mtof(36), 0.8);
    const Out gk{&m, 0.4, 0.0, 0.4, 0.0};
    const int sparkle[6] = {84, 88, 91, 96, 100, 103};
    // Six rising notes after the final chord, each softer than the one before and alternating
    // between left and right.
    for (int i = 0; i < 6; ++i) glock(gk, tp.sec(4.25 + i * 0.25), mtof(sparkle[i]), 0.7 - 0.06 * i, i % 2 ? 0.4 : -0.4);
}

// Stage lost: a slow, sad A minor phrase on a soft flute over a pad, ending low.
void jingleGameOver(Ctx& c) {
    Mix& m = c.m;
    Rng& rng = c.rng;
    const Tempo tp{88};
    const Out fl{&m, 1.0, 0.0, 0.35, 0.0};
    play(seq("E5/1 D5/1 C5/1 B4/1 C5/.5 B4/.5 G#4/1 A4/3", 0), tp, rng,
         [&](double t, double d, double f, double v) { flute(fl, t, d, f, v); }, 0.96, 0.0);
    const Out pd{&m, 0.9, 0.0, 0.4, 0.0};
    const Out bs{&m, 0.7, 0.0, 0.05, 0.0};
    const Out pl{&m, 0.3, 0.3, 0.3, 0.0};
    for (const Chord& ch : progression("Am | F | Dm E | E | Am | Am", 0, 2.0)) {
        for (int note : voicing(ch, 57)) pad(pd, tp.sec(ch.beat), tp.sec(ch.len), mtof(note), 0.8, 1300.0);
        // The length follows the chord, so a bar shared by two chords gets two short notes and a
        // whole bar gets one long one.
        bass(bs, tp.sec(ch.beat), tp.sec(ch.len) * 0.95, mtof(rootAbove(ch, 33)), 0.8);
        const std::vector<int> tones = voicing(ch, 64);
        // One plucked tone per full beat of the chord, walking upwards through its tones; a chord
        // of a single beat gets just the lowest.
        for (int i = 0; i < int(ch.len); ++i) pluck(pl, tp.sec(ch.beat + i), tp.sec(0.9), mtof(tones[size_t(i) % tones.size()]), 0.6);
    }
    const Out dr{&m, 0.7, 0.0, 0.3, 0.0};
    timpani(dr, tp.sec(7), mtof(33), 0.7);
}

// Failure sting: the muted trombone "wah wah wah waah".
void jingleFail(Ctx& c) {
    Mix& m = c.m;
    const Out o{&m, 1.0, 0.0, 0.25, 0.0};
    const double notes[4] = {67, 66, 65, 64};
    for (int i = 0; i < 4; ++i) {
        const bool last = i == 3;
        // Notes begin 0.42 s apart and the first three are held for 0.34 s. With a release of 0.12
        // s their tails just touch the next note.
        const double t0 = i * 0.42;
        const double dur = last ? 1.1 : 0.34;
        // The table is written an octave too high for the horn and two for the bass, hence the -12
        // here and the -24 below. Each note is a semitone under the previous one.
        const double f = mtof(notes[i] - 12);
        // Two slightly detuned saws, one to each side. The low-pass makes the "wah": on the first
        // three notes it opens from 350 to 1900 Hz in 0.2 s, while on the last it closes from 2000
        // to 300 Hz over the whole note, with vibrato added.
        for (double det : {0.997, 1.003})
            tone(o, t0, dur,
                 {.wave = Wave::Saw, .f0 = f * det, .a = 0.03, .d = 0.1, .s = 0.85, .r = 0.12,
                  .vibRate = last ? 5.0 : 0.0, .vibSemis = last ? 0.35 : 0.0, .vibDelay = 0.2,
                  .lp = last ? 2000.0 : 350.0, .lpEnd = last ? 300.0 : 1900.0, .lpQ = 2.5,
                  .sweep = last ? 1.1 : 0.2, .gain = 0.35, .pan = det < 1 ? -0.2 : 0.2});
        bass(o, t0, dur, mtof(notes[i] - 24), 0.5);
    }
}

// --- effects -------------------------------------------------------------------------------------

void blip(const Out& o, double t0, double f0, double f1, double glide, double tau, double gain, Wave w = Wave::Sine) {
    // The held time is at least two decay constants, by which point the level is down to about
    // 0.135 and the 10 ms release ends it without a click. With glide 0.06 and tau 0.05 the blip
    // is held for 0.1 s.
    tone(o, t0, std::max(glide, tau * 2.0), {.wave = w, .f0 = f0, .f1 = f1, .glide = glide, .a = 0.001, .r = 0.01, .tau = tau, .gain = gain});
}

// Takes the Tone by value so that the waveform can be replaced without touching the caller's.
// Pitch fields have no audible effect on noise; its colour comes from the filters.
void noise(const Out& o, double t0, double dur, Tone t) {
    t.wave = Wave::Noise;
    tone(o, t0, dur, t);
}

// Fruit harvests: played for every collected piece, often many at once, so each is short,
// soft-edged and pitched apart from the others.
void fxApple(Ctx& c) {  // crisp bite: a crunch, a pop and two bright marimba notes
    // The pan and width of effects do not survive, because render() folds them to mono; their
    // reverb send does.
    const Out o{&c.m, 1.0, 0.0, 0.12, 0.0};
    noise(o, 0.0, 0.02, {.a = 0.0005, .r = 0.005, .tau = 0.012, .hp = 3000.0, .gain = 0.5});
    blip(o, 0.0, 900.0, 1500.0, 0.03, 0.03, 0.5);
    marimba(o, 0.0, 0.15, mtof(84), 0.9);
    marimba(o, 0.07, 0.2, mtof(91), 0.8);
}

void fxOrange(Ctx& c) {  // juicy bloop with a squelch
    const Out o{&c.m, 1.0, 0.0, 0.12, 0.0};
    // Rising from 260 to 620 Hz within 0.09 s makes the "bloop", and the band-passed noise
    // sweeping upwards over it supplies the wet part.
    tone(o, 0.0, 0.12, {.f0 = 260.0, .f1 = 620.0, .glide = 0.09, .a = 0.003, .r = 0.03, .tau = 0.09, .gain = 0.8});
    noise(o, 0.0, 0.08, {.a = 0.005, .r = 0.02, .tau = 0.05, .bp = 900.0, .bpEnd = 2500.0, .bpQ = 3.0, .gain = 0.8});
    marimba(o, 0.06, 0.25, mtof(76), 0.8);
    marimba(o, 0.06, 0.25, mtof(83), 0.35);
}

void fxGrape(Ctx& c) {  // a bunch: three little bubbles and a tiny chime
    const Out o{&c.m, 1.0, 0.0, 0.15, 0.0};
    // Each bubble starts 250 Hz above the one before and glides up by a factor of 1.6: 700 to
    // 1120, 950 to 1520 and 1200 to 1920 Hz.
    for (int i = 0; i < 3; ++i) blip(o, i * 0.055, 700.0 + 250.0 * i, (700.0 + 250.0 * i) * 1.6, 0.04, 0.035, 0.7);
    glock(o, 0.15, mtof(93), 0.4, 0.0, 0.4);
}

void fxStrawberry(Ctx& c) {  // sweet two-note bell
    const Out o{&c.m, 1.0, 0.0, 0.2, 0.0};
    bell(o, 0.0, 0.05, mtof(91), 0.8, 0.0, 3.5, 1.6, 0.18);
    bell(o, 0.06, 0.05, mtof(95), 0.6, 0.0, 3.5, 1.6, 0.18);
}

void fxLemon(Ctx& c) {  // zesty: two sharp pulse blips and a fizz
    const Out o{&c.m, 1.0, 0.0, 0.12, 0.0};
    tone(o, 0.0, 0.06, {.wave = Wave::Square, .pw = 0.25, .f0 = mtof(81), .a = 0.002, .d = 0.04, .s = 0.5, .r = 0.03, .lp = 5000.0, .gain = 0.45});
    tone(o, 0.07, 0.08, {.wave = Wave::Square, .pw = 0.25, .f0 = mtof(88), .a = 0.002, .d = 0.04, .s = 0.5, .r = 0.06, .tau = 0.1, .lp = 6000.0, .gain = 0.45});
    // The 60 Hz tremolo chops the high noise into a fizz; without it this would be a plain hiss.
    noise(o, 0.02, 0.1, {.a = 0.01, .r = 0.05, .tau = 0.06, .hp = 6000.0, .amRate = 60.0, .amDepth = 0.7, .gain = 0.35});
}

void fxBlueberry(Ctx& c) {  // water plip
    const Out o{&c.m, 1.0, 0.0, 0.15, 0.0};
    // Falling pitch makes a drop, where the rising blips of the grape make bubbles.
    blip(o, 0.0, 1500.0, 650.0, 0.06, 0.05, 0.8);
    blip(o, 0.08, 1900.0, 900.0, 0.05, 0.04, 0.5);
    marimba(o, 0.02, 0.15, mtof(86), 0.4);
}

void fxFourOne(Ctx& c) {  // four in a row: quick marimba run up to a glockenspiel top
    const Out o{&c.m, 1.0, 0.0, 0.25, 0.0};
    const int run[5] = {72, 76, 79, 84, 88};
    // Each note is a little louder than the last, so the run leads up to the chimes that enter
    // with its final note.
    for (int i = 0; i < 5; ++i) marimba(o, i * 0.055, 0.2, mtof(run[i]), 0.6 + 0.08 * i);
    glock(o, 0.22, mtof(96), 0.5, 0.0, 0.6);
    glock(o, 0.28, mtof(100), 0.4, 0.0, 0.6);
}

void fxFourTwo(Ctx& c) {  // the other four-piece sound: bell run with a whoosh
    const Out o{&c.m, 1.0, 0.0, 0.25, 0.0};
    const int run[4] = {74, 78, 81, 86};
    for (int i = 0; i < 4; ++i) bell(o, i * 0.06, 0.05, mtof(run[i]), 0.55 + 0.08 * i, 0.0, 3.5, 1.4, 0.2);
    noise(o, 0.0, 0.3, {.a = 0.1, .r = 0.1, .bp = 800.0, .bpEnd = 4000.0, .bpQ = 1.5, .gain = 0.25});
    glock(o, 0.24, mtof(93), 0.45, 0.0, 0.6);
}

void fxCross(Ctx& c) {  // line clear across the board: a zap and a sweeping whoosh
    const Out o{&c.m, 1.0, 0.0, 0.2, 0.0};
    tone(o, 0.0, 0.35, {.wave = Wave::Saw, .f0 = 1800.0, .f1 = 160.0, .glide = 0.35, .a = 0.002, .r = 0.05, .tau = 0.2,
                        .lp = 6000.0, .lpEnd = 800.0, .gain = 0.4});
    // The noise sweeps up while the saw sweeps down, which keeps the two layers apart. The sweep
    // is done after 0.3 s, and the rest stays at 5000 Hz.
    noise(o, 0.0, 0.4, {.a = 0.04, .r = 0.1, .tau = 0.25, .bp = 400.0, .bpEnd = 5000.0, .bpQ = 1.2, .sweep = 0.3, .gain = 0.9});
    kick(o, 0.0, 0.5);
}

void fxBomb(Ctx& c) {  // the bomb: a deep boom, a roaring blast and crackling debris
    Mix& m = c.m;
    const Out o{&m, 1.0, 0.0, 0.25, 0.0};
    const long long n = toIndex(1.3);
    const Pan pg = panGains(o, 0.0);
    double ph = 0.0;
    for (long long k = 0; k < n; ++k) {
        const double t = double(k) / kRate;
        // The boom falls from 118 to 28 Hz, summed as phase because the frequency keeps changing.
        // It is written here by hand, as the tanh with a gain of 2 is to act on the already shaped
        // signal and thicken the decay.
        ph += (28.0 + 90.0 * std::exp(-t / 0.08)) / kRate;
        const double y = std::sin(kTwoPi * ph) * std::min(t / 0.002, 1.0) * std::exp(-t / 0.4) * std::min((1.3 - t) / 0.1, 1.0);
        put(o, k, std::tanh(2.0 * y) * 0.9, pg);
    }
    noise(o, 0.0, 1.1, {.a = 0.002, .r = 0.1, .tau = 0.3, .lp = 4000.0, .lpEnd = 150.0, .sweep = 1.0, .gain = 1.3});
    for (int i = 0; i < 25; ++i) {
        const double u = c.rng.uniform();
        // Squaring u crowds the crackles towards the start: a draw of 0.5 lands at 0.2 s instead
        // of 0.35 s, so the debris thins out with time.
        noise(o, 0.05 + 0.6 * u * u, 0.006, {.a = 0.0005, .r = 0.002, .tau = 0.004, .hp = 2000.0, .gain = c.rng.range(0.2, 0.5)});
    }
}

void fxButterfly(Ctx& c) {  // caterpillar becomes butterfly: wing flutter and a rising magic run
    const Out o{&c.m, 1.0, 0.0, 0.35, 0.0};
    // The wing beat is a 22 Hz tremolo of depth 0.9 on a narrow band of noise, which nearly
    // silences it between beats.
    noise(o, 0.0, 0.7, {.a = 0.1, .r = 0.2, .bp = 2500.0, .bpQ = 2.0, .amRate = 22.0, .amDepth = 0.9, .gain = 0.4});
    const int run[5] = {84, 88, 91, 95, 98};
    for (int i = 0; i < 5; ++i) glock(o, i * 0.1, mtof(run[i]), 0.6, 0.0, 0.7);
    tone(o, 0.0, 0.6, {.f0 = 600.0, .f1 = 1800.0, .glide = 0.7, .a = 0.1, .r = 0.2, .vibRate = 6.0, .vibSemis = 0.3, .gain = 0.15});
}

void fxCocoon(Ctx& c) {  // spinning a cocoon: a soft wobbling swell that closes with a pop
    const Out o{&c.m, 1.0, 0.0, 0.25, 0.0};
    // With an attack of 0.25 s the tone swells in, and the vibrato of 0.8 semitones makes it
    // wobble. The pop follows at 0.58 s, shortly after the held part ends.
    tone(o, 0.0, 0.55, {.wave = Wave::Triangle, .f0 = 180.0, .f1 = 360.0, .glide = 0.55, .a = 0.25, .r = 0.08,
                        .vibRate = 7.0, .vibSemis = 0.8, .lp = 1500.0, .gain = 0.7});
    blip(o, 0.58, 400.0, 1200.0, 0.04, 0.04, 0.7);
    marimba(o, 0.6, 0.2, mtof(79), 0.6);
}

void fxCleanOne(Ctx& c) {  // a wash: a splash and a few bubbles
    const Out o{&c.m, 1.0, 0.0, 0.2, 0.0};
    noise(o, 0.0, 0.3, {.a = 0.004, .r = 0.05, .tau = 0.16, .bp = 700.0, .bpEnd = 3500.0, .bpQ = 0.9, .sweep = 0.15, .gain = 1.0});
    for (int i = 0; i < 4; ++i) {
        // Start pitch and start time are random within limits, but the later pitch is always 1.8
        // times the first, so the bubbles differ in size and not in kind.
        const double f = c.rng.range(500.0, 900.0);
        blip(o, 0.08 + 0.07 * i + 0.02 * c.rng.uniform(), f, f * 1.8, 0.03, 0.03, 0.35);
    }
}

void fxCleanTwo(Ctx& c) {  // squeaky clean: a rising squeak and a sparkle
    const Out o{&c.m, 1.0, 0.0, 0.3, 0.0};
    tone(o, 0.0, 0.08, {.f0 = 1400.0, .f1 = 2600.0, .glide = 0.08, .a = 0.003, .r = 0.02, .tau = 0.08, .gain = 0.45});
    glock(o, 0.06, mtof(100), 0.6, 0.0, 0.4);
    glock(o, 0.12, mtof(103), 0.45, 0.0, 0.4);
}

void fxDirty(Ctx& c) {  // mud splat: a thick low splash and a squelch
    const Out o{&c.m, 1.0, 0.0, 0.1, 0.0};
    noise(o, 0.0, 0.25, {.a = 0.002, .r = 0.05, .tau = 0.12, .lp = 900.0, .lpEnd = 200.0, .gain = 1.2});
    tone(o, 0.0, 0.18, {.wave = Wave::Saw, .f0 = 220.0, .f1 = 70.0, .glide = 0.18, .a = 0.003, .r = 0.03, .tau = 0.1, .lp = 500.0, .drive = 1.0, .gain = 0.5});
    // The high Q of 6 makes the noise ring near its falling centre, which gives the squelch a
    // rough pitch; the higher gain makes up for the narrow band.
    noise(o, 0.05, 0.18, {.a = 0.01, .r = 0.04, .tau = 0.1, .bp = 500.0, .bpEnd = 250.0, .bpQ = 6.0, .gain = 1.6});
}

void fxIce(Ctx& c) {  // ice cracking: a sharp crack, a crunch and falling shards
    const Out o{&c.m, 1.0, 0.0, 0.25, 0.0};
    noise(o, 0.0, 0.1, {.a = 0.0005, .r = 0.05, .tau = 0.06, .hp = 2500.0, .gain = 0.8});
    noise(o, 0.0, 0.04, {.a = 0.0005, .r = 0.02, .tau = 0.03, .bp = 1200.0, .gain = 0.9});
    for (int i = 0; i < 10; ++i) {
        const double u = c.rng.uniform();
        // The power of 1.5 gathers the shards towards the crack. The ratio 1.41 gives overtones
        // that do not fit the pitch, hence the glassy sound.
        bell(o, 0.01 + 0.35 * std::pow(u, 1.5), 0.01, c.rng.range(2200.0, 5200.0), c.rng.range(0.2, 0.5), 0.0, 1.41, 1.2, 0.07);
    }
}

void fxFlower(Ctx& c) {  // a flower grows: a rising whistle that opens into chimes
    const Out o{&c.m, 1.0, 0.0, 0.3, 0.0};
    // Glides from G4 to C6 while a quiet triangle follows an octave higher. The first chime starts
    // at 0.5 s, just before the whistle arrives, so the two join.
    tone(o, 0.0, 0.55, {.f0 = mtof(67), .f1 = mtof(84), .glide = 0.55, .a = 0.05, .r = 0.1, .vibRate = 6.0, .vibSemis = 0.25, .vibDelay = 0.05, .gain = 0.45});
    tone(o, 0.0, 0.55, {.wave = Wave::Triangle, .f0 = mtof(79), .f1 = mtof(96), .glide = 0.55, .a = 0.1, .r = 0.1, .gain = 0.08});
    glock(o, 0.5, mtof(88), 0.6, 0.0, 0.6);
    glock(o, 0.6, mtof(91), 0.5, 0.0, 0.6);
    glock(o, 0.7, mtof(96), 0.5, 0.0, 0.6);
}

void fxPailDrops(Ctx& c) {  // a full pail throws out its water: a slosh and a patter of drops
    const Out o{&c.m, 1.0, 0.0, 0.2, 0.0};
    noise(o, 0.0, 0.15, {.a = 0.02, .r = 0.05, .tau = 0.12, .bp = 600.0, .bpQ = 1.2, .gain = 0.5});
    for (int i = 0; i < 6; ++i) {
        const double f = c.rng.range(1100.0, 1800.0);
        // Drops come about 0.11 s apart with up to 30 ms of random delay, and each falls to 0.45
        // of its starting pitch.
        blip(o, 0.06 + i * 0.11 + 0.03 * c.rng.uniform(), f, f * 0.45, 0.05, 0.045, c.rng.range(0.5, 0.8));
    }
}

void fxPailGrow(Ctx& c) {  // the pail fills up: bubbles climbing a scale over a swell
    const Out o{&c.m, 1.0, 0.0, 0.2, 0.0};
    // Semitones of a major scale without its seventh, ending on the octave, counted from C5.
    const int steps7[7] = {0, 2, 4, 5, 7, 9, 12};
    for (int i = 0; i < 7; ++i) {
        const double f = mtof(72 + steps7[i]);
        blip(o, i * 0.075, f, f * 1.3, 0.03, 0.05, 0.5);
    }
    tone(o, 0.0, 0.5, {.wave = Wave::Triangle, .f0 = 200.0, .f1 = 500.0, .glide = 0.55, .a = 0.2, .r = 0.1, .lp = 1200.0, .gain = 0.3});
    glock(o, 0.56, mtof(96), 0.5, 0.0, 0.5);
}

void fxExchange(Ctx& c) {  // two pieces trade places: a short swish and a two-note answer
    const Out o{&c.m, 1.0, 0.0, 0.1, 0.0};
    noise(o, 0.0, 0.12, {.a = 0.03, .r = 0.06, .bp = 800.0, .bpEnd = 3000.0, .bpQ = 1.5, .gain = 0.6});
    // The two tones are a fourth apart and follow one another, the second starting as the first
    // has faded.
    tone(o, 0.0, 0.07, {.f0 = mtof(76), .a = 0.003, .r = 0.03, .tau = 0.06, .gain = 0.4});
    tone(o, 0.09, 0.08, {.f0 = mtof(81), .a = 0.003, .r = 0.05, .tau = 0.07, .gain = 0.4});
}

void fxPigEat(Ctx& c) {  // the pig munches an orange: three chomps and a happy oink
    const Out o{&c.m, 1.0, 0.0, 0.1, 0.0};
    for (int i = 0; i < 3; ++i) {
        const double t = i * 0.22;
        noise(o, t, 0.05, {.a = 0.002, .r = 0.02, .tau = 0.04, .bp = 1800.0, .bpQ = 1.0, .gain = 0.9});
        const Tone grunt{.wave = Wave::Saw, .f0 = 120.0, .f1 = 95.0, .glide = 0.1, .a = 0.01, .r = 0.03, .tau = 0.08,
                         .bp = 550.0, .bpQ = 3.0, .drive = 0.5, .gain = 1.0};
        tone(o, t + 0.01, 0.11, grunt);
    }
    // The same gliding saw runs through two band-passes at 1000 and 2400 Hz. Two fixed resonances
    // over a moving pitch are what the ear takes for a voice.
    for (auto [formant, g] : {std::pair{1000.0, 0.9}, std::pair{2400.0, 0.4}})
        tone(o, 0.68, 0.18, {.wave = Wave::Saw, .f0 = 260.0, .f1 = 340.0, .glide = 0.06, .f2 = 250.0, .glide2 = 0.12, .a = 0.01,
                             .r = 0.05, .bp = formant, .bpQ = 4.0, .amRate = 30.0, .amDepth = 0.5, .gain = g});
}

void fxEradicate(Ctx& c) {  // the remover prop: a falling zap and a puff of smoke
    const Out o{&c.m, 1.0, 0.0, 0.3, 0.0};
    // A resonant low-pass with Q 3 falls together with the pitch, so its whistle follows the zap
    // downwards.
    tone(o, 0.0, 0.25, {.wave = Wave::Saw, .f0 = 2400.0, .f1 = 300.0, .glide = 0.25, .a = 0.002, .r = 0.05, .tau = 0.18,
                        .lp = 8000.0, .lpEnd = 1000.0, .lpQ = 3.0, .gain = 0.45});
    noise(o, 0.12, 0.35, {.a = 0.02, .r = 0.1, .tau = 0.2, .lp = 3000.0, .lpEnd = 400.0, .sweep = 0.4, .gain = 0.9});
    glock(o, 0.2, mtof(96), 0.3, 0.0, 0.5);
}

void fxCart(Ctx& c) {  // the cart rolls across: a rumble with the clack of its wheels
    const Out o{&c.m, 1.0, 0.0, 0.12, 0.0};
    const double len = 1.3;
    noise(o, 0.0, 1.05, {.a = 0.15, .r = 0.25, .lp = 250.0, .amRate = 9.0, .amDepth = 0.6, .gain = 1.4});
    int i = 0;
    for (double t = 0.05; t < 1.2; t += 0.11, ++i) {
        // Half a sine over 1.3 s scales the clacks, so the cart comes nearer, passes and leaves.
        // Every second clack also gets a short low tone, which gives two different wheels.
        const double shape = std::sin(kPi * t / len);
        noise(o, t, 0.01, {.a = 0.0005, .r = 0.004, .tau = 0.008, .bp = 2200.0, .bpQ = 4.0, .gain = 0.5 * shape});
        if (i % 2 == 0) tone(o, t, 0.03, {.f0 = 320.0, .a = 0.001, .r = 0.02, .tau = 0.02, .gain = 0.45 * shape});
    }
}

void fxAddition(Ctx& c) {  // fruit added: three bouncy bloops and a ding
    const Out o{&c.m, 1.0, 0.0, 0.2, 0.0};
    const int notes[3] = {72, 76, 79};
    for (int i = 0; i < 3; ++i) {
        // Each bloop glides up by a fifth, and the marimba answers 20 ms later with the same note
        // an octave higher.
        blip(o, i * 0.12, mtof(notes[i]), mtof(notes[i]) * 1.5, 0.05, 0.05, 0.5);
        marimba(o, i * 0.12 + 0.02, 0.12, mtof(notes[i] + 12), 0.6);
    }
    glock(o, 0.36, mtof(91), 0.5, 0.0, 0.6);
}

void fxMagicOne(Ctx& c) {  // wand sparkle: a cascade of chimes over a glittering hiss
    const Out o{&c.m, 1.0, 0.0, 0.4, 0.0};
    const int cascade[8] = {96, 93, 91, 88, 86, 84, 81, 79};
    // The chimes run downwards and lose 0.05 in strength each, from 0.65 to 0.3. They ring for
    // longer than the 0.07 s between them, so they blend into a chord.
    for (int i = 0; i < 8; ++i) glock(o, i * 0.07, mtof(cascade[i]), 0.65 - 0.05 * i, 0.0, 0.6);
    noise(o, 0.0, 0.5, {.a = 0.05, .r = 0.15, .tau = 0.4, .hp = 6000.0, .amRate = 13.0, .amDepth = 0.7, .gain = 0.15});
}

void fxMagicTwo(Ctx& c) {  // bigger magic: a shimmering chord swell with rising sparkles
    const Out o{&c.m, 1.0, 0.0, 0.45, 0.0};
    for (int note : {72, 76, 79, 83, 86})
        tone(o, 0.0, 0.7, {.f0 = mtof(note), .a = 0.3, .r = 0.35, .amRate = 7.0, .amDepth = 0.4, .gain = 0.18});
    const int penta[5] = {84, 86, 88, 91, 93};
    // Five tones of a pentatonic scale and then the first again an octave higher: i = 5 gives 84 +
    // 12 = 96.
    for (int i = 0; i < 6; ++i) glock(o, 0.3 + i * 0.1, mtof(penta[i % 5] + (i >= 5 ? 12 : 0)), 0.45, 0.0, 0.5);
}

void fxGood(Ctx& c) {  // "good": two friendly marimba notes
    const Out o{&c.m, 1.0, 0.0, 0.2, 0.0};
    marimba(o, 0.0, 0.15, mtof(79), 0.8);
    marimba(o, 0.09, 0.3, mtof(84), 0.9);
    glock(o, 0.09, mtof(96), 0.3, 0.0, 0.5);
}

void fxGreat(Ctx& c) {  // "great": a bell arpeggio to the octave
    const Out o{&c.m, 1.0, 0.0, 0.25, 0.0};
    const int run[4] = {72, 76, 79, 84};
    // The last note gets a longer decay, 0.35 instead of 0.2, so the run comes to rest on the
    // octave.
    for (int i = 0; i < 4; ++i) bell(o, i * 0.07, 0.05, mtof(run[i]), 0.55 + 0.1 * i, 0.0, 3.5, 1.5, i == 3 ? 0.35 : 0.2);
    glock(o, 0.21, mtof(96), 0.4, 0.0, 0.6);
}

void fxCool(Ctx& c) {  // "cool": a synth swoop up into a pulse chord
    Mix& m = c.m;
    // The one effect with an echo send; with the 0.12 s delay that catalogue() sets for effects,
    // the chord gets quick repeats.
    const Out o{&m, 1.0, 0.0, 0.3, 0.2};
    for (double det : {1.0, 1.006})
        tone(o, 0.0, 0.2, {.wave = Wave::Saw, .f0 = mtof(55) * det, .f1 = mtof(79) * det, .glide = 0.18, .a = 0.005, .r = 0.1,
                           .lp = 800.0, .lpEnd = 5000.0, .lpQ = 2.0, .sweep = 0.18, .gain = 0.3});
    for (int note : {79, 83, 86}) chip(o, 0.2, 0.25, mtof(note), 1.2);
}

void fxPerfect(Ctx& c) {  // "perfect": a little brass fanfare with glockenspiel sparkle
    const Out o{&c.m, 1.0, 0.0, 0.35, 0.0};
    brass(o, 0.0, 0.07, mtof(72), 0.8);
    brass(o, 0.08, 0.07, mtof(76), 0.8);
    brass(o, 0.16, 0.07, mtof(79), 0.85);
    // The chord waits until the three short notes are over; the cymbal falls on the same instant,
    // 0.26 s.
    for (int note : {76, 79, 84}) brass(o, 0.26, 0.55, mtof(note), 0.75);
    const int sparkle[5] = {84, 88, 91, 96, 100};
    for (int i = 0; i < 5; ++i) glock(o, 0.28 + 0.06 * i, mtof(sparkle[i]), 0.45, 0.0, 0.6);
    crash(o, 0.26, 0.35, 1.0);
}

void boarVoice(const Out& o, double t0, double dur, double f0, double f1, double glide, double f2, double glide2, double drive,
               double gain) {
    // Like the pig's oink, one saw goes through two resonances, here lower and darker. The 33 Hz
    // tremolo is the growl, and the band-passed result is overdriven to roughen it. Passing 0 for
    // f2 leaves the pitch at f1.
    for (auto [formant, q, g] : {std::tuple{450.0, 2.5, 1.0}, std::tuple{1100.0, 4.0, 0.5}})
        tone(o, t0, dur, {.wave = Wave::Saw, .f0 = f0, .f1 = f1, .glide = glide, .f2 = f2, .glide2 = glide2, .a = 0.02, .d = 0.05,
                          .s = 0.85, .r = 0.1, .bp = formant, .bpQ = q, .drive = drive, .amRate = 33.0, .amDepth = 0.55, .gain = gain * g});
}

void fxBoarOne(Ctx& c) {  // the boar grunts twice
    const Out o{&c.m, 1.0, 0.0, 0.15, 0.0};
    boarVoice(o, 0.0, 0.28, 130.0, 75.0, 0.25, 0.0, 0.0, 1.5, 1.2);
    noise(o, 0.0, 0.25, {.a = 0.02, .r = 0.05, .tau = 0.1, .bp = 800.0, .gain = 0.25});
    boarVoice(o, 0.42, 0.35, 110.0, 70.0, 0.3, 0.0, 0.0, 1.5, 1.2);
    noise(o, 0.42, 0.3, {.a = 0.02, .r = 0.05, .tau = 0.1, .bp = 800.0, .gain = 0.25});
}

void fxBoarTwo(Ctx& c) {  // the boar roars
    const Out o{&c.m, 1.0, 0.0, 0.2, 0.0};
    // The pitch climbs from 110 to 240 Hz in 0.35 s and sinks back to 120 Hz over the next 0.5 s,
    // which together fill the held time.
    boarVoice(o, 0.0, 0.85, 110.0, 240.0, 0.35, 120.0, 0.5, 2.5, 1.1);
    noise(o, 0.0, 0.85, {.a = 0.06, .r = 0.25, .bp = 500.0, .bpQ = 1.5, .amRate = 28.0, .amDepth = 0.8, .gain = 0.35});
}

void fxBoarHit(Ctx& c) {  // the boar is hit: a thump, a crack and a squeal
    const Out o{&c.m, 1.0, 0.0, 0.15, 0.0};
    kick(o, 0.0, 0.9);
    noise(o, 0.0, 0.05, {.a = 0.0005, .r = 0.03, .tau = 0.03, .hp = 1500.0, .gain = 0.7});
    // The squeal jumps from 700 to 1100 Hz in 0.06 s and then slides down to 500, a cry that
    // breaks and falls.
    tone(o, 0.05, 0.25, {.wave = Wave::Saw, .f0 = 700.0, .f1 = 1100.0, .glide = 0.06, .f2 = 500.0, .glide2 = 0.2, .a = 0.01, .r = 0.08,
                         .bp = 1400.0, .bpQ = 3.0, .amRate = 40.0, .amDepth = 0.4, .gain = 0.8});
}

void fxHeroFlyOne(Ctx& c) {  // a hero takes off: a rising whoosh
    const Out o{&c.m, 1.0, 0.0, 0.25, 0.0};
    // The slow attack and release with an upward sweep make the sound approach and lift. The
    // second flight effect sweeps its noise downwards instead.
    noise(o, 0.0, 0.55, {.a = 0.25, .r = 0.25, .bp = 400.0, .bpEnd = 3500.0, .bpQ = 1.8, .sweep = 0.6, .gain = 0.9});
    tone(o, 0.0, 0.55, {.f0 = 350.0, .f1 = 1050.0, .glide = 0.6, .a = 0.2, .r = 0.2, .vibRate = 9.0, .vibSemis = 0.3, .gain = 0.25});
}

void fxHeroFlyTwo(Ctx& c) {  // a hero swoops past, trailing sparkles
    const Out o{&c.m, 1.0, 0.0, 0.3, 0.0};
    noise(o, 0.0, 0.4, {.a = 0.08, .r = 0.3, .bp = 2500.0, .bpEnd = 600.0, .bpQ = 1.8, .sweep = 0.5, .gain = 0.8});
    const int trail[4] = {96, 91, 100, 96};
    for (int i = 0; i < 4; ++i) glock(o, 0.1 + 0.1 * i, mtof(trail[i]), 0.35, 0.0, 0.5);
}

void fxButton(Ctx& c) {  // a soft, quick pop
    // No reverb and no echo: the sound has a buffer of just 0.12 s, and a tap should answer drily.
    const Out o{&c.m, 1.0, 0.0, 0.0, 0.0};
    tone(o, 0.0, 0.04, {.f0 = 1250.0, .f1 = 700.0, .glide = 0.03, .a = 0.0008, .r = 0.01, .tau = 0.022, .gain = 0.9});
    noise(o, 0.0, 0.005, {.a = 0.0005, .r = 0.003, .tau = 0.003, .hp = 3000.0, .gain = 0.4});
    tone(o, 0.0, 0.03, {.wave = Wave::Triangle, .f0 = 420.0, .a = 0.001, .r = 0.01, .tau = 0.02, .gain = 0.3});
}

void fxScroll(Ctx& c) {  // a swap on the board (and its swap back): a light swish with a lift
    const Out o{&c.m, 1.0, 0.0, 0.05, 0.0};
    // The band rises from 1200 to 3200 Hz, in step with the tone's rise of a fifth from 520 to 780
    // Hz.
    noise(o, 0.0, 0.1, {.a = 0.03, .r = 0.08, .bp = 1200.0, .bpEnd = 3200.0, .bpQ = 1.3, .sweep = 0.15, .gain = 0.7});
    tone(o, 0.0, 0.08, {.f0 = 520.0, .f1 = 780.0, .glide = 0.08, .a = 0.005, .r = 0.03, .tau = 0.06, .gain = 0.3});
}

void fxStar(Ctx& c) {  // a star earned: a bright ding with sparkle
    const Out o{&c.m, 1.0, 0.0, 0.35, 0.0};
    bell(o, 0.0, 0.05, mtof(88), 0.9, 0.0, 3.5, 2.0, 0.35);
    glock(o, 0.05, mtof(95), 0.6, 0.0, 0.7);
    glock(o, 0.12, mtof(100), 0.4, 0.0, 0.6);
    // A faint sine at the pitch of the second chime flickers 12 times a second beneath the bell
    // and prolongs the shine.
    tone(o, 0.0, 0.5, {.f0 = mtof(100), .a = 0.05, .r = 0.2, .tau = 0.3, .amRate = 12.0, .amDepth = 0.5, .gain = 0.08});
}

// The order here is the order of work and of the printed list. tools/sound-gen/check.cpp keeps its
// own list of names, so a sound added, removed or renamed here has to be changed there as well.
std::vector<Sound> catalogue() {
    std::vector<Sound> s;
    auto loop = [&](std::string name, double bpm, double beats, std::string what, void (*fn)(Ctx&)) {
        // The length comes out of beats and bpm, so the buffer ends exactly on a bar line and
        // notes that ring past it wrap to the start. roomSize and echoSeconds keep their defaults.
        s.push_back({std::move(name), Kind::Loop, beats * 60.0 / bpm, std::move(what), fn});
    };
    auto jingle = [&](std::string name, double seconds, std::string what, void (*fn)(Ctx&)) {
        // The time must leave room for the last tail: one-shots do not wrap, so whatever would
        // fall beyond the buffer is dropped. Reserving too much is harmless, as the quiet end is
        // trimmed.
        s.push_back({std::move(name), Kind::Jingle, seconds, std::move(what), fn});
    };
    auto fx = [&](std::string name, double seconds, std::string what, void (*fn)(Ctx&), double room = 0.6) {
        // Effects get a smaller room and a 0.12 s echo unless told otherwise, so their tails stay
        // short when many play at once.
        s.push_back({std::move(name), Kind::Effect, seconds, std::move(what), fn, room, 0.12});
    };
    loop("bg_menu", 120, 96, "menu theme, F major, marimba, plucks, light percussion", songMenu);
    loop("bgm_game", 132, 96, "stage theme, G major, square lead, full groove", songGame);
    loop("bgm_boss", 144, 96, "boss theme, D minor, saw bass gallop, brass, timpani", songBoss);
    loop("bgm_hero", 152, 96, "hero mode theme, A major, brass fanfare, chip arpeggios", songHero);
    jingle("LevelWin", 5.6, "win fanfare, brass and glockenspiel", jingleWin);
    jingle("gameover", 9.6, "lost stage: slow sad flute phrase", jingleGameOver);
    jingle("sfx_fail", 3.4, "failure sting: muted trombone wah-wah", jingleFail);
    fx("ef_apple_three", 0.6, "apple harvest: crunch, pop, marimba", fxApple);
    fx("ef_orange_three", 0.7, "orange harvest: juicy bloop", fxOrange);
    fx("ef_grape_three", 0.7, "grape harvest: three bubbles and a chime", fxGrape);
    fx("ef_strawberry_three", 0.8, "strawberry harvest: sweet two-note bell", fxStrawberry);
    fx("ef_lemon_three", 0.5, "lemon harvest: zesty pulse blips and fizz", fxLemon);
    fx("ef_blueberry_three", 0.6, "blueberry harvest: water plip", fxBlueberry);
    fx("ef_fruitone_four", 1.2, "four-piece match: marimba run to glockenspiel", fxFourOne);
    fx("ef_fruittwo_four", 1.2, "four-piece match: bell run with whoosh", fxFourTwo);
    fx("ef_cross", 0.9, "line clear: zap and sweeping whoosh", fxCross);
    fx("ef_bomb_broken", 1.6, "bomb blast: boom, roar, crackle", fxBomb);
    fx("ef_evoluation_butterfly", 1.4, "becomes a butterfly: flutter and rising chimes", fxButterfly);
    fx("ef_evoluation_cocoon", 1.2, "becomes a cocoon: wobbling swell and pop", fxCocoon);
    fx("ef_fruit_cleanone", 0.8, "washed: splash and bubbles", fxCleanOne);
    fx("ef_fruit_cleantwo", 0.9, "cleaned: squeak and sparkle", fxCleanTwo);
    fx("ef_fruit_dirty", 0.6, "muddied: splat and squelch", fxDirty);
    fx("ef_ice_broken", 1.0, "ice breaks: crack, crunch, shards", fxIce);
    fx("ef_flower_grow", 1.5, "flower grows: rising whistle and chimes", fxFlower);
    fx("ef_blueberry_fly", 1.2, "pail sends out water drops: slosh and patter", fxPailDrops);
    fx("ef_blueberrybox_grow", 1.2, "pail fills: bubbles up a scale", fxPailGrow);
    fx("ef_fruit_exchange", 0.5, "pieces trade places: swish and two notes", fxExchange);
    fx("ef_pigeat_orange", 1.1, "pig eats an orange: chomps and oink", fxPigEat);
    fx("ef_eradicate", 1.0, "remover prop: falling zap and puff", fxEradicate);
    fx("ef_cart", 1.5, "cart prop: rolling rumble and wheel clacks", fxCart);
    fx("ef_fruit_addition", 1.2, "fruit added: bouncy bloops and ding", fxAddition);
    fx("ef_magic_one", 1.5, "magic prop: chime cascade", fxMagicOne);
    fx("ef_magic_two", 1.6, "magic prop: shimmering chord swell", fxMagicTwo);
    fx("ef_fonteffect_great", 1.2, "praise \"great\": bell arpeggio", fxGreat);
    fx("ef_fonteffect_cool", 1.0, "praise \"cool\": synth swoop and chord", fxCool);
    fx("ef_fonteffect_good", 0.9, "praise \"good\": two marimba notes", fxGood);
    fx("ef_fonteffect_prefect", 1.5, "praise \"perfect\": brass fanfare and sparkle", fxPerfect);
    fx("ef_boss_1", 1.0, "boar grunts", fxBoarOne);
    fx("ef_boss_2", 1.3, "boar roars", fxBoarTwo);
    fx("ef_boss_attacked", 0.6, "boar is hit: thump, crack, squeal", fxBoarHit);
    fx("ef_herofly_1", 1.0, "hero takes off: rising whoosh", fxHeroFlyOne);
    fx("ef_herofly_2", 1.0, "hero swoops past with sparkles", fxHeroFlyTwo);
    fx("ef_button", 0.12, "button tap: soft pop", fxButton);
    fx("ef_scroll", 0.3, "swap and swap back: light swish", fxScroll);
    fx("ef_achieve_star", 1.2, "star earned: bright ding", fxStar);
    return s;
}

// Loudness targets: music by RMS, one-shots by peak. They are met on the decoded MP3 (the
// encoder's low-pass takes a little off both), so the game hears what these numbers say.
constexpr double kMusicRmsDb = -18.0;
// render() masters half a decibel below this, and run() limits again at 0.2 dB below it after
// adjusting the level, which leaves some headroom for what encoding does to the peaks.
constexpr double kMusicCeilingDb = -1.0;
constexpr double kEffectPeakDb = -1.0;

struct Rendered {
    Buffer audio;
    int channels = 2;
};

Rendered render(const Sound& snd) {
    // A fresh generator per sound, seeded by name: the result does not depend on which other
    // sounds are rendered before it, so --only gives the same audio as a full run.
    Rng rng(hashName(snd.name));
    const bool looping = snd.kind == Kind::Loop;
    Mix mix(size_t(toIndex(snd.seconds)), looping, rng);
    mix.roomSize = snd.roomSize;
    mix.echoSeconds = snd.echoSeconds;
    Ctx ctx{mix, rng};
    snd.make(ctx);
    Rendered r{mixdown(mix), 2};
    Buffer& out = r.audio;
    switch (snd.kind) {
        case Kind::Loop: out = masterMusic(out, kMusicRmsDb, kMusicCeilingDb - 0.5); break;
        // Trimmed before mastering, since silence at the end would lower the measured RMS and make
        // the music louder than intended. A loop is not trimmed at all, because its length must
        // stay on the beat.
        case Kind::Jingle:
            trimTail(out);
            out = masterMusic(out, kMusicRmsDb, kMusicCeilingDb - 0.5);
            break;
        case Kind::Effect: {
            // Folded to mono before the trim and the peak scaling, so both look at the signal that
            // will be written. Doing it afterwards could lower the peak, as opposite parts of left
            // and right cancel.
            for (size_t k = 0; k < out.l.size(); ++k) out.l[k] = out.r[k] = 0.5f * (out.l[k] + out.r[k]);
            trimTail(out);
            scale(out, dbToGain(kEffectPeakDb) / std::max(peakOf(out), 1e-9));
            r.channels = 1;
            break;
        }
    }
    // A one-shot must not start with a click.
    if (snd.kind != Kind::Loop) {
        // A ramp of 1 ms at the front. Loops are left out: a dip at their start would be heard
        // each time they come round.
        const long long ramp = std::min(out.size(), toIndex(0.001));
        for (long long k = 0; k < ramp; ++k) {
            const float g = float(k) / float(ramp);
            out.l[size_t(k)] *= g;
            out.r[size_t(k)] *= g;
        }
    }
    return r;
}

// Reads a 16-bit PCM WAV (as lame --decode writes it).
Buffer readWav(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto u32 = [&](size_t i) { return uint32_t(d[i]) | uint32_t(d[i + 1]) << 8 | uint32_t(d[i + 2]) << 16 | uint32_t(d[i + 3]) << 24; };
    if (d.size() < 12 || std::string(d.begin(), d.begin() + 4) != "RIFF") throw std::runtime_error("not a WAV: " + path.string());
    int channels = 0;
    // Walks the chunks: 4 bytes of name, 4 of length, then the content. The condition makes sure
    // that a whole chunk header is left to read.
    for (size_t i = 12; i + 8 <= d.size();) {
        const std::string id(d.begin() + long(i), d.begin() + long(i) + 4);
        size_t len = u32(i + 4);
        // Within the format chunk the channel count follows the 8 header bytes and the 2-byte
        // format code, hence offsets 10 and 11.
        if (id == "fmt ") channels = int(d[i + 10] | d[i + 11] << 8);
        if (id == "data") {
            // Without a format chunk before the data the samples cannot be split into channels, so
            // this leaves the loop and ends in the exception below.
            if (channels < 1) break;
            // Limits the stated length to the bytes really present, so a header that promises more
            // than the file holds does not cause reads past the end.
            len = std::min(len, d.size() - i - 8);
            const size_t frames = len / size_t(2 * channels);
            Buffer b(frames, false);
            for (size_t k = 0; k < frames; ++k) {
                for (int c = 0; c < channels; ++c) {
                    const size_t at = i + 8 + (k * size_t(channels) + size_t(c)) * 2;
                    const double v = double(int16_t(uint16_t(d[at] | d[at + 1] << 8))) / 32768.0;
                    (c == 0 ? b.l : b.r)[k] = float(v);
                }
                // Copies mono to both sides, which lets peakOf() and rmsOf() treat the file like
                // stereo and still report the mono level.
                if (channels == 1) b.r[k] = b.l[k];
            }
            return b;
        }
        // Chunks are padded to an even size, and the padding byte is not part of the stated
        // length.
        i += 8 + len + (len & 1);
    }
    throw std::runtime_error("no audio in " + path.string());
}

struct Report {
    double seconds, peakDb, rmsDb;
};

// Writes the WAV, encodes it and measures the decoded result.
Report encode(const std::string& lame, const Sound& s, const Rendered& r, const fs::path& wav, const fs::path& mp3) {
    // Leaves the WAV in place for the caller, who may want to keep it. A failure of either lame
    // call throws, and the exception ends the whole run.
    writeWav(wav, r.audio, r.channels);
    // Constant bit rate, no replay-gain scan: the bytes depend only on the samples.
    const std::string mode = s.kind == Kind::Effect ? "-m m -b 96" : "-m j -b 112";
    const std::string enc = quote(lame) + " --quiet --noreplaygain --cbr -q 2 " + mode + " " + quote(wav.string()) + " " + quote(mp3.string());
    if (std::system(enc.c_str()) != 0) throw std::runtime_error("lame could not encode " + s.name);
    // song.wav becomes song.decoded.wav in the same folder, so the decoded copy does not overwrite
    // the source. It is removed as soon as it has been read.
    const fs::path back = fs::path(wav).replace_extension(".decoded.wav");
    const std::string dec = quote(lame) + " --quiet --decode " + quote(mp3.string()) + " " + quote(back.string());
    if (std::system(dec.c_str()) != 0) throw std::runtime_error("lame could not decode " + s.name);
    const Buffer b = readWav(back);
    fs::remove(back);
    return {double(b.size()) / kRate, gainToDb(peakOf(b)), gainToDb(rmsOf(b))};
}

// Returns 0 on success and 2 for a mistake on the command line. Other failures, a missing option
// value among them, are thrown and turned into status 1 by main().
int run(int argc, char** argv) {
    fs::path outDir = "assets/sounds";
    fs::path wavDir;
    std::string lame = "lame";
    std::set<std::string> only;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
            return argv[++i];
        };
        if (a == "--out") outDir = value();
        else if (a == "--wav") wavDir = value();
        else if (a == "--lame") lame = value();
        else if (a == "--list") list = true;
        else if (a == "--only") {
            std::istringstream in(value());
            std::string n;
            while (std::getline(in, n, ',')) only.insert(n);
        } else {
            std::fprintf(stderr, "usage: sound-gen [--out DIR] [--wav DIR] [--only NAME,...] [--lame PATH] [--list]\n");
            return 2;
        }
    }
    const std::vector<Sound> sounds = catalogue();
    if (list) {
        for (const Sound& s : sounds) std::printf("%-26s %s\n", s.name.c_str(), s.what.c_str());
        return 0;
    }
    // Unknown names are refused before folders are created or sounds rendered, so a typing error
    // does not leave a half-finished run.
    for (const std::string& n : only) {
        if (std::none_of(sounds.begin(), sounds.end(), [&](const Sound& s) { return s.name == n; })) {
            std::fprintf(stderr, "sound-gen: no sound named %s\n", n.c_str());
            return 2;
        }
    }
    const bool keepWav = !wavDir.empty();
    if (!keepWav) wavDir = fs::temp_directory_path() / "sound-gen-wav";
    fs::create_directories(wavDir);
    fs::create_directories(outDir);
    std::printf("%-26s %8s %9s %9s   (measured on the decoded MP3)\n", "name", "seconds", "peak dB", "rms dB");
    for (const Sound& s : sounds) {
        if (!only.empty() && !only.count(s.name)) continue;
        const fs::path wav = wavDir / (s.name + ".wav");
        const fs::path mp3 = outDir / (s.name + ".mp3");
        // Rendered once; the attempts below work on copies, so the level corrections do not add up
        // in the samples.
        const Rendered base = render(s);
        // Trim the level by what the encoder changed and encode again, until the decoded file is
        // on target. The encoder is not quite linear in level (a noisy transient's decoded peak
        // can move more than the gain did), so a few tries are made and the closest one kept.
        auto attempt = [&](double gainDb) {
            Rendered r = base;
            scale(r.audio, dbToGain(gainDb));
            // Music and jingles pass the limiter again, as raising the level could push peaks over
            // the ceiling. Effects skip it because their gain is steered by the peak itself.
            if (s.kind != Kind::Effect) limit(r.audio, dbToGain(kMusicCeilingDb - 0.2));
            return encode(lame, s, r, wav, mp3);
        };
        // How many decibels the decoded file is too quiet, negative when it is too loud. Effects
        // are compared by peak, the rest by RMS.
        auto miss = [&](const Report& r) { return s.kind == Kind::Effect ? kEffectPeakDb - r.peakDb : kMusicRmsDb - r.rmsDb; };
        double gainDb = 0.0, bestGain = 0.0;
        Report rep = attempt(0.0), best = rep;
        for (int pass = 0; pass < 5 && std::fabs(miss(rep)) >= 0.1; ++pass) {
            // Adds the remaining miss to the total gain: an effect decoded at -1.4 dB misses by
            // 0.4, so the next copy is rendered 0.4 dB louder than the previous one. The loop ends
            // within 0.1 dB or after five corrections.
            gainDb += miss(rep);
            rep = attempt(gainDb);
            if (std::fabs(miss(rep)) < std::fabs(miss(best))) {
                best = rep;
                bestGain = gainDb;
            }
        }
        // Each attempt overwrites the same files, so when the last try was not the closest, the
        // best gain has to be encoded again to bring its file back.
        if (std::fabs(miss(rep)) > std::fabs(miss(best))) rep = attempt(bestGain);
        std::printf("%-26s %8.3f %9.2f %9.2f\n", s.name.c_str(), rep.seconds, rep.peakDb, rep.rmsDb);
        // Encoding takes a while, and flushing shows each line at once even when the output goes
        // to a pipe.
        std::fflush(stdout);
        if (!keepWav) fs::remove(wav);
    }
    if (!keepWav) fs::remove(wavDir);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        // Errors end here with one line and status 1. Sounds finished before the failure keep
        // their files.
        std::fprintf(stderr, "sound-gen: %s\n", e.what());
        return 1;
    }
}
