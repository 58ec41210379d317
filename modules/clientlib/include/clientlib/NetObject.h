#pragma once
// The message family that the platform and its modules exchange:
// CNetObject (reference-counted base), Msg (type, id, action and named text
// parameters), its kinds Event and React. The platform builds Msg objects and
// hands them to the modules, so field order is part of the contract. Only the
// reference count is thread-safe; a message is used by one thread at a time.
// Ownership: built with a count of 1; an object on the stack is never
// released; one from an archive or `new` is freed by the last Release or by
// its owner.

#include <atomic>

#include "mfc/Collections.h"

class CNetObject : public CObject {
  DECLARE_SERIAL(CNetObject)

 public:
  CNetObject() = default;
  ~CNetObject() override = default;

  // Interlocked increment; returns the object.
  virtual CNetObject* AddRef();
  // Interlocked decrement; at 0 the object deletes itself. 1 when deleted.
  virtual int Release();
  virtual BOOL IsValid();
  virtual void SetContext(void* context);

  void* GetContext() const { return context_; }
  LONG GetRefCount() const { return refCount_.load(); }

 protected:
  // A copy is a new object: its own count of 1 and no context.
  CNetObject(const CNetObject&) : CObject() {}
  CNetObject& operator=(const CNetObject&) { return *this; }

 private:
  void* context_ = nullptr;
  std::atomic<LONG> refCount_{1};
};

class Msg : public CNetObject {
  DECLARE_SERIAL(Msg)

 public:
  Msg() : Msg("", "", "") {}
  Msg(const char* type, const char* id, const char* action);
  // Type, id, action and every parameter; the parameter order is not copied
  // (a copy starts with an empty order, an assigned message keeps its own).
  Msg(const Msg& other);
  Msg& operator=(const Msg& other);
  ~Msg() override = default;

  CString GetType() const { return type_; }
  CString GetId() const { return id_; }
  CString GetAction() const { return action_; }
  void SetType(const char* type) { type_ = type; }
  void SetId(const char* id) { id_ = id; }
  void SetAction(const char* action) { action_ = action; }

  // The value, empty when not set.
  CString GetParam(const char* name) const;
  // atoi of the value: 0 when not set or not a number.
  int GetParamInt(const char* name) const;
  // A position of 0 or more also stores the name there in the order.
  void SetParam(const char* name, const char* value, int position = -1);
  void SetParamInt(const char* name, int value, int position = -1);
  BOOL HasParam(const char* name) const;
  void RemoveAllParams() { params_.RemoveAll(); }

  const CMapStringToString& GetParams() const { return params_; }
  const CStringArray& GetParamOrder() const { return order_; }

  // name<value>,name<value>... in map order. With a limit above 0, items are
  // appended while the text is not longer than the limit.
  CString GetParamText(int limit = 0) const;
  // type|id|action|parameter text.
  CString GetText(int limit = 0) const;
  // Replaces the parameters by those of a parameter text. Nested angle
  // brackets stay in a value; a text that ends inside a value ends it.
  void ParseParamText(const char* text);

  // Type, id, action, then the parameter map (the order is not stored).
  void Serialize(CArchive& ar) override;

  static constexpr int kHashBlockSize = 10;
  static constexpr int kMaxParamName = 99;

 private:
  void copyFrom(const Msg& other);

  CString type_;
  CString id_;
  CString action_;
  CStringArray order_;
  CMapStringToString params_{kHashBlockSize};
};

class Event : public Msg {
  DECLARE_SERIAL(Event)

 public:
  using Msg::Msg;
  Event() = default;
  Event(const Event&) = default;
  Event& operator=(const Event&) = default;
  // Any message may be assigned: type, id, action and parameters.
  using Msg::operator=;
};

class React : public Msg {
  DECLARE_SERIAL(React)

 public:
  using Msg::Msg;
  React() = default;
  React(const React&) = default;
  React& operator=(const React&) = default;
  // Any message may be assigned: type, id, action and parameters.
  using Msg::operator=;
};

// Class records without operations of their own in the modules.
extern CRuntimeClass classCNetObjectContainer;
extern CRuntimeClass classCNetObjectContainerSync;
extern CRuntimeClass classCNetFile;
