// The configuration that holds an object, for code that needs nothing else of
// the object's: one IquvObject::GetConfiguration call, made directly.
#pragma once

#include "platform/win.h"
#include "store/interface_ptr.h"
#include "store/interfaces.h"

namespace vestoq {

// Empty when the call fails or hands out no configuration; raises nothing.
inline ConfigurationPtr ConfigurationOf(IquvObject* object) {
  ConfigurationPtr configuration;
  if (FAILED(object->GetConfiguration(configuration.put()))) configuration.Abandon();
  return configuration;
}

}  // namespace vestoq
