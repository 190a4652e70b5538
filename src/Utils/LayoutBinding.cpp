/*
 * Joins a loaded layout to its owner in a fixed order: owner callbacks, owner outlets, then for
 * each runner the registration, document callbacks, document outlets, timeline callbacks and last
 * the auto-play sequence. Method names are looked up twice, at load to decide whether to attach a
 * call and again when it fires. The calls keep a weak pointer or a controller name, because an
 * owner that holds nodes whose handlers held the owner would never be freed. The registry is
 * shared by all loads, so a later load under the same controller name takes over the calls bound
 * by name.
 */
#include "LayoutBinding.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

#include "Logging.h"
#include "engine/BitmapFontLabel.h"
#include "engine/DigitLabel.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/ProgressTimer.h"
#include "engine/Scale9Sprite.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"

namespace layout_binding_detail {

std::string typeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, so it must go back through free and not
    // delete. On failure it returns null, which free accepts, and the raw type name is used
    // instead.
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && readable ? readable : type.name();
    std::free(readable);
    return out;
}

void warnForeignOwner(const std::string& className, const std::string& entry) {
    engine::logWarning("layout binding: the table of ", className, " was used for \"", entry,
                       "\" on an object of another class; nothing done");
}

}  // namespace layout_binding_detail

namespace {

using layout_binding_detail::typeName;

// The class of a node, for log lines.
std::string kindOfNode(const engine::Node* node) {
    if (!node) return "none";
    // typeid needs the object and not the pointer: on a reference to a polymorphic class it gives
    // the class the node really has, while on the pointer it would give just the pointer's
    // declared type.
    const engine::Node& n = *node;
    return typeName(typeid(n));
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has. The casts to unsigned char are needed because std::tolower is undefined for
    // negative values, which bytes outside ASCII can have as plain char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

template <class K>
bool isA(const engine::Node& node) {
    // The cast also accepts subclasses of K, so a node passes the test for its own class and for
    // its bases. For Node itself the answer is known without a cast.
    if constexpr (std::is_same_v<K, engine::Node>) {
        (void)node;
        return true;
    } else {
        return dynamic_cast<const K*>(&node) != nullptr;
    }
}

// The node kinds an outlet name may give after its at sign: the layout format's kind names and
// the engine's class names, in any letter case.
struct KindName {
    const char* name;
    bool (*test)(const engine::Node&);
};
// Several names may share one test, as "Button" and "PushButton" do. The spelling of the matching
// row is the one shown in warnings, so "pushbutton" in a layout is reported as "PushButton".
const KindName kKindNames[] = {
    {"Node", isA<engine::Node>},
    {"Layer", isA<engine::Layer>},
    {"Scene", isA<engine::Scene>},
    {"LayerColor", isA<engine::LayerColor>},
    {"ColorLayer", isA<engine::LayerColor>},
    {"Sprite", isA<engine::Sprite>},
    {"Label", isA<engine::Label>},
    {"DigitLabel", isA<engine::DigitLabel>},
    {"BitmapLabel", isA<engine::BitmapFontLabel>},
    {"BitmapFontLabel", isA<engine::BitmapFontLabel>},
    {"Button", isA<engine::PushButton>},
    {"PushButton", isA<engine::PushButton>},
    {"ScrollView", isA<engine::ScrollView>},
    {"ParticleSystem", isA<engine::ParticleSystem>},
    {"ParticleBatch", isA<engine::ParticleBatchNode>},
    {"ParticleBatchNode", isA<engine::ParticleBatchNode>},
    {"Scale9Sprite", isA<engine::Scale9Sprite>},
    {"ProgressTimer", isA<engine::ProgressTimer>},
};

// The result points into the constant table and stays valid for the whole run; null means that no
// row has the name.
const KindName* findKindName(std::string_view kind) {
    for (const auto& k : kKindNames)
        if (sameNameIgnoringCase(k.name, kind)) return &k;
    return nullptr;
}

// Step 4 of a load for one outlet: the part before the last at sign is the field, the part after
// it the kind the node is bound as.
void bindOutlet(LayoutOwner& owner, const std::string& outletName, const engine::Node::Ptr& node, bool ofOwner) {
    logLine((ofOwner ? "outletName of owner: " : "outletName of doc root: ") + outletName);
    // Searching from the end lets a field name contain at signs itself: "a@b@Label" gives field
    // "a@b" and kind "Label". Without an at sign the whole name is the field and no kind is tested
    // here.
    const size_t at = outletName.rfind('@');
    const std::string field = at == std::string::npos ? outletName : outletName.substr(0, at);
    if (at != std::string::npos) {
        const std::string kind = outletName.substr(at + 1);
        const KindName* known = findKindName(kind);
        // An unknown kind does not stop the binding. It goes on to setOutlet below, where the type
        // of a declared field still decides whether the node is stored.
        if (!known) {
            engine::logWarning("layout binding: outlet \"", outletName, "\" of ", owner.layoutOwnerName(),
                               " names an unknown node kind \"", kind, "\"; bound as its field's kind");
        } else if (node && !known->test(*node)) {
            engine::logWarning("layout binding: outlet \"", outletName, "\" of ", owner.layoutOwnerName(),
                               ": the layout's node is ", kindOfNode(node.get()), ", not a ", known->name, "; field \"",
                               field, "\" left null");
            // Null is stored rather than leaving the field alone, so a node from an earlier load
            // does not remain in it.
            owner.setOutlet(field, nullptr);
            return;
        }
    }
    owner.setOutlet(field, node);
    if (ofOwner) logLine("owner:" + field);
}

// The control event a callback entry carries; None when it carries none.
engine::ControlEvent eventOf(const engine::LayoutCallbackEntry& entry, const std::string& owner) {
    // An absent event and an unknown one both end as None, on which the callers skip the entry;
    // the unknown one alone is logged.
    if (entry.event.empty()) return engine::ControlEvent::None;
    const engine::ControlEvent e = engine::controlEventFromName(entry.event);
    if (e == engine::ControlEvent::None)
        engine::logWarning("layout binding: callback \"", entry.name, "\" of ", owner, " has an unknown event \"",
                           entry.event, "\"; nothing bound");
    return e;
}

void attachOrWarn(LayoutBindingContext& context, const engine::LayoutCallbackEntry& entry, engine::ControlEvent event,
                  std::function<void(engine::PushButton*, engine::ControlEvent)> fn) {
    if (!context.attach(entry.node, event, std::move(fn)))
        engine::logWarning("layout binding: callback \"", entry.name, "\" is on a node that is not a button (",
                           kindOfNode(entry.node.get()), "); nothing bound");
}

// The call of a method on the owner registered under a document-controller name when it fires.
void callRegistered(const std::string& controller, const std::string& method) {
    // The lookup happens when the call fires, so it reaches whichever owner holds the name by
    // then. The shared pointer keeps that owner alive until the method returns, even if the method
    // drops the last other reference.
    auto owner = layoutControllers().find(controller);
    if (!owner) {
        engine::logWarning("layout binding: no owner is registered as document controller \"", controller, "\" for \"",
                           method, "\"");
        return;
    }
    if (!owner->callMethod(method))
        engine::logWarning("layout binding: ", owner->layoutOwnerName(), ", document controller \"", controller,
                           "\", has no method \"", method, "\"");
}

void callOwner(const std::weak_ptr<LayoutOwner>& weak, const std::string& method, const LayoutCall& call) {
    // Locking also keeps the owner alive for the length of the call, so a method may release its
    // own object.
    auto owner = weak.lock();
    if (!owner) return;  // gone: the call does nothing
    if (!owner->callMethod(method, call))
        engine::logWarning("layout binding: ", owner->layoutOwnerName(), " has no method \"", method, "\" any more");
}

// Each value has the form "type:method" and is split at the first colon: "1:onDone" calls onDone
// through the controller registry, "2:onDone" calls it on this owner through a weak pointer. The
// runner is given the whole value as the key, not just the method name. Values without a colon or
// with another type are passed over, and so are all of them when there is no owner.
void bindTimelineCallbacks(const engine::LayoutRunnerEntry& r, const std::shared_ptr<LayoutOwner>& owner) {
    const std::string& controller = r.documentController;
    const bool registered = owner != nullptr;  // the entry was just set to the owner
    for (const std::string& value : r.timelineCallbacks) {
        const size_t colon = value.find(':');
        if (colon == std::string::npos) continue;
        const std::string type = value.substr(0, colon);
        const std::string method = value.substr(colon + 1);
        if (type == "1" && registered) {
            if (owner->hasField(method)) {
                r.runner->setCallbackAction(value, [controller, method] { callRegistered(controller, method); });
            } else {
                // The empty call stays bound for this load: a method defined later under the name
                // is not picked up until the layout is loaded again. Calls bound by name above do
                // look again each time they fire.
                r.runner->setCallbackAction(value, nocallFunction);
                engine::logWarning("layout binding: document controller \"", controller, "\" (",
                                   owner->layoutOwnerName(), ") has no callback \"", method, "\"");
            }
        } else if (type == "2" && owner) {
            if (owner->hasField(method)) {
                std::weak_ptr<LayoutOwner> weak = owner;
                r.runner->setCallbackAction(value, [weak, method] { callOwner(weak, method, {}); });
            } else {
                r.runner->setCallbackAction(value, nocallFunction);
                engine::logWarning("layout binding: owner ", owner->layoutOwnerName(), " has no callback \"", method,
                                   "\"");
            }
        }
    }
}

}  // namespace

// --- LayoutOwnerInfo ---------------------------------------------------------------------------

const LayoutOwnerInfo::Field* LayoutOwnerInfo::findField(std::string_view name) const {
    // The returned pointer leads into the vector, so it is good only while the table lives and is
    // not changed.
    for (const auto& f : m_fields)
        if (f.name == name) return &f;
    return nullptr;
}

const LayoutOwnerInfo::Method* LayoutOwnerInfo::findMethod(std::string_view name) const {
    for (const auto& m : m_methods)
        if (m.name == name) return &m;
    return nullptr;
}

void LayoutOwnerInfo::add(std::variant<Field, Method> entry, bool fromBase) {
    const std::string name = std::visit([](const auto& e) { return e.name; }, entry);
    // Only names the class lists itself are remembered. Replacing an inherited entry is therefore
    // silent, while listing a name twice in one table gives a warning.
    if (!fromBase) {
        if (std::find(m_ownNames.begin(), m_ownNames.end(), name) != m_ownNames.end())
            engine::logWarning("layout binding: the table of ", m_className, " lists \"", name,
                               "\" twice; the later entry wins");
        m_ownNames.push_back(name);
    }
    // Fields and methods share one set of names, so the name is removed from both lists before the
    // new entry goes in. A subclass method called "x" thus also replaces a base field called "x",
    // and the new entry stands at the end of its list.
    std::erase_if(m_fields, [&](const Field& f) { return f.name == name; });
    std::erase_if(m_methods, [&](const Method& m) { return m.name == name; });
    if (auto* f = std::get_if<Field>(&entry))
        m_fields.push_back(std::move(*f));
    else
        m_methods.push_back(std::get<Method>(std::move(entry)));
}

// --- LayoutOwner -------------------------------------------------------------------------------

LayoutOwner::~LayoutOwner() = default;

const LayoutOwnerInfo& LayoutOwner::layoutOwnerInfo() const {
    // Static because a reference is returned; all owners without a table of their own share this
    // one.
    static const LayoutOwnerInfo empty;
    return empty;
}

// typeid on the object gives the most derived class, so subclasses need not override anything to
// be named rightly in the log.
std::string LayoutOwner::layoutOwnerName() const { return typeName(typeid(*this)); }

void LayoutOwner::defineMethod(const std::string& name, std::function<void(const LayoutCall&)> fn) {
    // An empty function is treated as a removal. If it were stored, hasMethod would report a
    // method whose call throws std::bad_function_call.
    if (!fn) {
        removeMethod(name);
        return;
    }
    m_ownMethods[name] = std::move(fn);
}

void LayoutOwner::removeMethod(std::string_view name) {
    // The lookup takes the string_view directly because the map compares with std::less<>; erasing
    // through the iterator avoids building a std::string for the key.
    if (auto it = m_ownMethods.find(name); it != m_ownMethods.end()) m_ownMethods.erase(it);
}

bool LayoutOwner::hasMethod(std::string_view name) const {
    return m_ownMethods.find(name) != m_ownMethods.end() || layoutOwnerInfo().findMethod(name) != nullptr;
}

bool LayoutOwner::hasField(std::string_view name) const { return hasMethod(name) || outlet(name) != nullptr; }

bool LayoutOwner::callMethod(std::string_view name, const LayoutCall& call) {
    // The object's own methods are tried first, which is what lets them shadow the class table.
    if (auto it = m_ownMethods.find(name); it != m_ownMethods.end()) {
        const auto fn = it->second;  // a copy: the method may redefine itself
        fn(call);
        return true;
    }
    if (const auto* m = layoutOwnerInfo().findMethod(name)) {
        // Copied as well, so the running call does not depend on the table entry staying in place.
        const auto invoke = m->invoke;
        invoke(*this, call);
        return true;
    }
    return false;
}

bool LayoutOwner::setOutlet(const std::string& field, const engine::Node::Ptr& node) {
    if (const auto* f = layoutOwnerInfo().findField(field)) {
        // For a node of the wrong kind the setter has already put null in the field when it
        // returns false. A null node counts as success, since clearing a field is a valid request.
        if (f->set(*this, node)) return true;
        engine::logWarning("layout binding: field \"", field, "\" of ", layoutOwnerName(), " holds ", f->kind,
                           "; the layout's node is ", kindOfNode(node.get()), "; left null");
        return false;
    }
    // Null removes the entry instead of being stored, so the map holds no null nodes and a cleared
    // name no longer counts as a field.
    if (node)
        m_namedOutlets[field] = node;
    else if (auto it = m_namedOutlets.find(field); it != m_namedOutlets.end())
        m_namedOutlets.erase(it);
    return true;
}

engine::Node::Ptr LayoutOwner::outlet(std::string_view field) const {
    // A declared field answers alone, even when it is null; the nodes kept by name are not
    // searched after it.
    if (const auto* f = layoutOwnerInfo().findField(field)) return f->get(*this);
    auto it = m_namedOutlets.find(field);
    return it == m_namedOutlets.end() ? nullptr : it->second;
}

void LayoutOwner::forEachOutlet(const std::function<void(const std::string&, const engine::Node::Ptr&)>& fn) const {
    const LayoutOwnerInfo& info = layoutOwnerInfo();
    for (const auto& f : info.fields())
        if (auto node = f.get(*this)) fn(f.name, node);
    // A copy: fn may bind outlets.
    const auto named = m_namedOutlets;
    // Names the table declares belong to the first loop, and skipping them here keeps a name from
    // being reported twice.
    for (const auto& [name, node] : named)
        if (!info.findField(name)) fn(name, node);
}

// --- context and registry ------------------------------------------------------------------------

const engine::LayoutLoadResult& LayoutBindingContext::load(const std::string& file) {
    engine::LayoutLoadOptions options;
    // A sequence started by the loader would run before any callback is bound, so its first keys
    // could fire unanswered.
    options.autoPlay = false;
    // The returned reference is to this member, so the next load through the same context replaces
    // what the caller sees.
    m_result = engine::LayoutLoader::load(file, options);
    return m_result;
}

bool LayoutBindingContext::attach(const engine::Node::Ptr& node, engine::ControlEvent event,
                                  std::function<void(engine::PushButton*, engine::ControlEvent)> fn) {
    // The cast decides before fn is moved, and a null node fails it just as a node of another kind
    // does.
    auto button = std::dynamic_pointer_cast<engine::PushButton>(node);
    if (!button) return false;
    button->addHandler(event, std::move(fn));
    return true;
}

void LayoutControllerRegistry::set(const std::string& name, const std::shared_ptr<LayoutOwner>& owner) {
    // The entry is a weak pointer, so the registry never keeps an owner alive. An entry whose
    // owner has died stays in the map until it is replaced or cleared, and find returns null for
    // it.
    if (owner)
        m_entries[name] = owner;
    else if (auto it = m_entries.find(name); it != m_entries.end())
        m_entries.erase(it);
}

std::shared_ptr<LayoutOwner> LayoutControllerRegistry::find(const std::string& name) const {
    auto it = m_entries.find(name);
    return it == m_entries.end() ? nullptr : it->second.lock();
}

LayoutControllerRegistry& layoutControllers() {
    // Created on the first call, so it is ready even when used while other static objects are
    // being set up.
    static LayoutControllerRegistry registry;
    return registry;
}

// --- loading -----------------------------------------------------------------------------------

engine::Node::Ptr loadLayout(const std::string& file, LayoutBindingContext* context,
                             const std::shared_ptr<LayoutOwner>& owner) {
    if (!context) return nullptr;
    // The result is copied: binding may start another load through the same context.
    const engine::LayoutLoadResult result = context->load(file);
    if (!result.ok()) return nullptr;  // the loader has logged why
    const std::weak_ptr<LayoutOwner> weakOwner = owner;

    if (owner) {
        const std::string ownerName = owner->layoutOwnerName();
        for (const auto& cb : result.ownerCallbacks) {
            // The check is made once, at load: without the method no handler is attached, and
            // defining the method afterwards does not make this button work.
            if (!owner->hasMethod(cb.name)) {
                engine::logWarning("layout binding: ", ownerName, " has no method for callback \"", cb.name, "\" in ",
                                   file, "; the button does nothing");
                continue;
            }
            const engine::ControlEvent event = eventOf(cb, ownerName);
            if (event == engine::ControlEvent::None) continue;
            attachOrWarn(*context, cb, event,
                         [weakOwner, name = cb.name](engine::PushButton* sender, engine::ControlEvent e) {
                             callOwner(weakOwner, name, LayoutCall{sender, e});
                         });
        }
        for (const auto& o : result.ownerOutlets)
            bindOutlet(*owner, o.name, o.node, true);
    }

    for (const auto& r : result.runners) {
        const std::string& controller = r.documentController;
        // This comes before the callbacks are bound and the sequence starts, because both find the
        // owner through this entry when they fire. It also runs without an owner, in which case it
        // clears whoever held the name before.
        layoutControllers().set(controller, owner);
        if (owner) {
            owner->mAnimationManager = r.runner;
            // Without a controller name there is nothing to look up when a click arrives, so
            // document callbacks are skipped; the document outlets below are still bound.
            if (!controller.empty()) {
                for (const auto& cb : r.documentCallbacks) {
                    if (!owner->hasMethod(cb.name)) {
                        engine::logWarning("layout binding: document controller \"", controller, "\" (",
                                           owner->layoutOwnerName(), ") has no method for callback \"", cb.name,
                                           "\"; the button does nothing");
                        continue;
                    }
                    const engine::ControlEvent event = eventOf(cb, controller);
                    if (event == engine::ControlEvent::None) continue;
                    // The name is captured rather than the owner. If a second layout registers
                    // another owner as the same controller, clicks in the first layout go to the
                    // new owner.
                    attachOrWarn(*context, cb, event,
                                 [controller, name = cb.name](engine::PushButton*, engine::ControlEvent) {
                                     callRegistered(controller, name);
                                 });
                }
            }
            for (const auto& o : r.documentOutlets)
                bindOutlet(*owner, o.name, o.node, false);
        }
        // This must come before runSequence, so that keys at the very start of the sequence find
        // their actions. An id of -1 means that nothing plays by itself; a layout without an owner
        // still starts its sequence.
        bindTimelineCallbacks(r, owner);
        if (r.autoPlaySequenceId != -1 && r.runner) r.runner->runSequence(r.autoPlaySequenceId, 0.f);
    }
    return result.root;
}

engine::Node::Ptr loadLayout(const std::string& file, const std::shared_ptr<LayoutOwner>& owner) {
    // The context may end with this function because the attached calls capture only the owner's
    // weak pointer or names, never the context.
    LayoutBindingContext context;
    return loadLayout(file, &context, owner);
}

void nocallFunction() { logLine("没有实现回调函数，调用空函数"); }

// Returns null like a failed load, and touches neither the owner nor the file.
engine::Node::Ptr loadLayoutWithOwnerFirst(const std::shared_ptr<LayoutOwner>&, const std::string& file) {
    logLine("loadLayoutWithOwnerFirst is no longer supported (" + file + "): use loadLayout(file, context, owner)");
    return nullptr;
}
