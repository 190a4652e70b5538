// Binds a loaded layout to the object that owns it: named nodes become the owner's fields, button
// callbacks and timeline callbacks call the owner's methods, the owner is registered as the
// layout's document controller and gets the layout's runner, and the auto-play sequence starts.
//
// C++ has no reflection, so each owner class declares a table of its outlet fields and methods by
// name (LayoutOwnerInfo). The binding reads that table when the layout loads ("does the owner have
// a method of that name now?") and again when a bound call fires (which method is called).
//
//     class PauseLayer : public ScreenLayer {
//     public:
//         engine::Label::Ptr lb_title;
//         engine::PushButton::Ptr tBtn_resume;
//         void onResume();
//         void onButton(engine::PushButton* sender, engine::ControlEvent event);
//         const LayoutOwnerInfo& layoutOwnerInfo() const override {
//             static const LayoutOwnerInfo info = LayoutOwnerInfo::make<PauseLayer>({
//                 {"lb_title", &PauseLayer::lb_title},
//                 {"tBtn_resume", &PauseLayer::tBtn_resume},
//                 {"onResume", &PauseLayer::onResume},
//                 {"onButton", &PauseLayer::onButton},
//             });
//             return info;
//         }
//     };
//
// A field's C++ type is the node kind it accepts: a node of another kind is not stored (the field
// stays null) and a warning names the outlet, the kind wanted and the kind found. A subclass whose
// base has a table passes it first: LayoutOwnerInfo::make<Sub>(Base::layoutOwnerInfo(), {...}).
//
// Bound calls hold their owner weakly: a call that fires after its owner is gone does nothing.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "engine/Layout.h"
#include "engine/LayoutRunner.h"
#include "engine/Node.h"
#include "engine/PushButton.h"

class LayoutOwner;

/// What a bound call receives: the button and its event for button callbacks; null and None for
/// document callbacks and timeline callbacks, which call the owner alone.
struct LayoutCall {
    engine::PushButton* sender = nullptr;
    engine::ControlEvent event = engine::ControlEvent::None;
};

namespace layout_binding_detail {
/// Readable name of a C++ type ("engine::Label").
std::string typeName(const std::type_info& type);
/// Logs that a table of one class was used on an object of another.
void warnForeignOwner(const std::string& className, const std::string& entry);

template <class T>
struct SharedPtrTraits : std::false_type {};
template <class T>
struct SharedPtrTraits<std::shared_ptr<T>> : std::true_type {
    using element = T;
};
}  // namespace layout_binding_detail

/// One class's table of outlet fields and methods, found by name.
class LayoutOwnerInfo {
public:
    /// Calls a method on an owner.
    using Invoke = std::function<void(LayoutOwner&, const LayoutCall&)>;

    struct Field {
        std::string name;
        std::string kind;  ///< the node kind the field holds, for messages
        /// Stores the node; false (field set to null) when the node is not of the field's kind.
        std::function<bool(LayoutOwner&, const engine::Node::Ptr&)> set;
        /// The field's current node.
        std::function<engine::Node::Ptr(const LayoutOwner&)> get;
    };
    struct Method {
        std::string name;
        Invoke invoke;
    };

    /// One line of a table: a name and a member, either a node field (std::shared_ptr of a node
    /// kind) or a method taking nothing, (PushButton*, ControlEvent) or (const LayoutCall&).
    template <class Owner>
    struct Entry {
        template <class M, class C>
        Entry(std::string name, M C::*member);
        std::variant<Field, Method> value;
    };

    /// An empty table (owners that bind nothing by name).
    LayoutOwnerInfo() = default;
    /// The table of class Owner.
    template <class Owner>
    static LayoutOwnerInfo make(std::initializer_list<Entry<Owner>> entries) {
        return make<Owner>(LayoutOwnerInfo(), entries);
    }
    /// The table of class Owner on top of its base class's: entries of the same name replace the
    /// base's, as a subclass's method replaces the base method.
    template <class Owner>
    static LayoutOwnerInfo make(const LayoutOwnerInfo& base, std::initializer_list<Entry<Owner>> entries);

    /// The class the table describes, for log lines.
    const std::string& className() const { return m_className; }
    /// The field of that name, or null.
    const Field* findField(std::string_view name) const;
    /// The method of that name, or null.
    const Method* findMethod(std::string_view name) const;
    /// Every field, base class's first.
    const std::vector<Field>& fields() const { return m_fields; }
    /// Every method, base class's first.
    const std::vector<Method>& methods() const { return m_methods; }

private:
    /// Adds an entry; a name already in this class's own entries is logged (a typo in the table).
    void add(std::variant<Field, Method> entry, bool fromBase);

    std::string m_className;
    std::vector<Field> m_fields;
    std::vector<Method> m_methods;
    std::vector<std::string> m_ownNames;  // names listed by the class itself (not inherited)
};

/// Base of every object that owns layouts: screens, pieces, effects.
/// Owners must be held by std::shared_ptr (the binding takes weak references to them).
class LayoutOwner : public std::enable_shared_from_this<LayoutOwner> {
public:
    LayoutOwner() = default;
    virtual ~LayoutOwner();
    LayoutOwner(const LayoutOwner&) = delete;
    LayoutOwner& operator=(const LayoutOwner&) = delete;

    /// The class's table of outlet fields and methods; empty unless a subclass declares one.
    virtual const LayoutOwnerInfo& layoutOwnerInfo() const;
    /// The owner's class name, for log lines.
    std::string layoutOwnerName() const;

    /// Gives this object a method of its own under a name; it shadows the class table's.
    void defineMethod(const std::string& name, std::function<void(const LayoutCall&)> fn);
    /// Takes away a method given by defineMethod (the class table's stays).
    void removeMethod(std::string_view name);
    /// True when the object has a method of that name now (its own or its class's).
    bool hasMethod(std::string_view name) const;
    /// True when the object has a field of that name now: a method, a declared outlet field or an
    /// outlet bound by name.
    bool hasField(std::string_view name) const;
    /// Calls the method of that name now; false when there is none.
    bool callMethod(std::string_view name, const LayoutCall& call = {});

    /// Stores a node in the field of that name: the declared field when the table has one (false,
    /// logged, field null, when the node is of the wrong kind), otherwise kept by name.
    bool setOutlet(const std::string& field, const engine::Node::Ptr& node);
    /// The node in a field (declared or bound by name), or null.
    engine::Node::Ptr outlet(std::string_view field) const;
    /// The node in a field as a kind, or null when absent or of another kind.
    template <class K>
    std::shared_ptr<K> outletAs(std::string_view field) const {
        return std::dynamic_pointer_cast<K>(outlet(field));
    }
    /// Calls fn for every field holding a node, declared fields first, each name once.
    void forEachOutlet(const std::function<void(const std::string&, const engine::Node::Ptr&)>& fn) const;

    /// The runner of the layout loaded last (the nested one handled last, when there are several).
    std::shared_ptr<engine::LayoutRunner> mAnimationManager;

private:
    std::map<std::string, std::function<void(const LayoutCall&)>, std::less<>> m_ownMethods;
    std::map<std::string, engine::Node::Ptr, std::less<>> m_namedOutlets;  // outlets with no declared field
};

/// Made fresh for every load: makes the loader and attaches calls to button events.
class LayoutBindingContext {
public:
    /// Loads the layout with auto-play held back (the binding starts it itself); what it reported.
    const engine::LayoutLoadResult& load(const std::string& file);
    /// Makes `node` call fn for `event`; false (nothing attached) when the node is not a button.
    bool attach(const engine::Node::Ptr& node, engine::ControlEvent event,
                std::function<void(engine::PushButton*, engine::ControlEvent)> fn);
    /// What the last load reported (the runners of nested files, for owners that want them).
    const engine::LayoutLoadResult& result() const { return m_result; }

private:
    engine::LayoutLoadResult m_result;
};

/// The document-controller registry: name → the owner of the last layout loaded under that name.
/// Held weakly: an owner that is gone is no longer found.
class LayoutControllerRegistry {
public:
    /// Sets (owner) or clears (null) the entry of a name.
    void set(const std::string& name, const std::shared_ptr<LayoutOwner>& owner);
    /// The owner registered under the name, or null.
    std::shared_ptr<LayoutOwner> find(const std::string& name) const;
    /// True when an owner that is still alive is registered under the name.
    bool contains(const std::string& name) const { return find(name) != nullptr; }
    /// Forgets every entry (tests).
    void clear() { m_entries.clear(); }

private:
    std::map<std::string, std::weak_ptr<LayoutOwner>, std::less<>> m_entries;
};

/// The one registry of the run, made empty on first use.
LayoutControllerRegistry& layoutControllers();

/// Loads a layout by base name and binds it to `owner` (which may be null); returns the root.
/// Without a context it loads nothing and returns null; a file that cannot be loaded gives null.
engine::Node::Ptr loadLayout(const std::string& file, LayoutBindingContext* context,
                             const std::shared_ptr<LayoutOwner>& owner);
/// The same with a fresh context.
engine::Node::Ptr loadLayout(const std::string& file, const std::shared_ptr<LayoutOwner>& owner);

/// The empty call bound to a timeline callback whose method the owner lacked at load time.
void nocallFunction();

/// The old entry with the owner first; it only logs that it is no longer supported.
engine::Node::Ptr loadLayoutWithOwnerFirst(const std::shared_ptr<LayoutOwner>& owner, const std::string& file);

// --- table entries ---------------------------------------------------------------------------

template <class Owner>
template <class M, class C>
LayoutOwnerInfo::Entry<Owner>::Entry(std::string name, M C::*member) {
    static_assert(std::is_base_of_v<LayoutOwner, Owner>, "a layout owner derives from LayoutOwner");
    static_assert(std::is_base_of_v<C, Owner>, "the member belongs to the owner class or a base of it");
    const std::string className = layout_binding_detail::typeName(typeid(Owner));
    if constexpr (std::is_function_v<M>) {
        using Ptr = M C::*;
        constexpr bool bare = std::is_invocable_v<Ptr, Owner&>;
        constexpr bool button = std::is_invocable_v<Ptr, Owner&, engine::PushButton*, engine::ControlEvent>;
        constexpr bool whole = std::is_invocable_v<Ptr, Owner&, const LayoutCall&>;
        static_assert(bare || button || whole,
                      "a layout method takes nothing, (PushButton*, ControlEvent) or (const LayoutCall&)");
        value = Method{name, [member, className, name](LayoutOwner& owner, const LayoutCall& call) {
                           auto* self = dynamic_cast<Owner*>(&owner);
                           if (!self) return layout_binding_detail::warnForeignOwner(className, name);
                           if constexpr (bare)
                               (self->*member)();
                           else if constexpr (button)
                               (self->*member)(call.sender, call.event);
                           else
                               (self->*member)(call);
                       }};
    } else {
        using Traits = layout_binding_detail::SharedPtrTraits<M>;
        static_assert(Traits::value, "an outlet field is a std::shared_ptr of a node kind");
        using Kind = typename Traits::element;
        static_assert(std::is_base_of_v<engine::Node, Kind>, "an outlet field holds a node kind");
        value = Field{name, layout_binding_detail::typeName(typeid(Kind)),
                      [member, className, name](LayoutOwner& owner, const engine::Node::Ptr& node) {
                          auto* self = dynamic_cast<Owner*>(&owner);
                          if (!self) {
                              layout_binding_detail::warnForeignOwner(className, name);
                              return false;
                          }
                          auto typed = std::dynamic_pointer_cast<Kind>(node);
                          self->*member = typed;
                          return typed != nullptr || node == nullptr;
                      },
                      [member](const LayoutOwner& owner) -> engine::Node::Ptr {
                          const auto* self = dynamic_cast<const Owner*>(&owner);
                          return self ? engine::Node::Ptr(self->*member) : nullptr;
                      }};
    }
}

template <class Owner>
LayoutOwnerInfo LayoutOwnerInfo::make(const LayoutOwnerInfo& base, std::initializer_list<Entry<Owner>> entries) {
    LayoutOwnerInfo info;
    info.m_className = layout_binding_detail::typeName(typeid(Owner));
    for (const auto& f : base.m_fields)
        info.add(f, true);
    for (const auto& m : base.m_methods)
        info.add(m, true);
    for (const auto& e : entries)
        info.add(e.value, false);
    return info;
}
