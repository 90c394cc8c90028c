// The exported functions. Each one answers an HRESULT and lets no exception out.
#include "entry/exports.h"

#include "entry/components.h"
#include "entry/factory.h"
#include "experts/object_expert.h"
#include "experts/resource_expert.h"

// The class id is compared before anything is created, so a foreign id with a NULL out still
// answers E_FAIL. With the right id, a NULL out gives E_POINTER from QueryInterface, and the new
// expert is deleted.
extern "C" HRESULT WINAPI quvCreateObjectExpert(CLSID clsid, void** out) {
  return vestoq::CreateExpert<vestoq::ObjectExpert>(clsid, vestoq::CLSID_ObjectExpert, IID_IquvObjectExpert,
                                                    out);
}

extern "C" HRESULT WINAPI quvCreateResourceExpert(CLSID clsid, void** out) {
  // The interface id asked for here selects the first of the expert's two interface tables.
  return vestoq::CreateExpert<vestoq::ResourceExpert>(clsid, vestoq::CLSID_ResourceExpert,
                                                      IID_IquvResourceExpert, out);
}

extern "C" HRESULT WINAPI quvGetResourceExpertsAsComponents(vestoq::ExpertComponentInfo** records,
                                                            uint32_t* count) {
  // The caller frees both strings with SysFreeString before the record itself with CoTaskMemFree.
  return vestoq::GetResourceExpertComponents(records, count);
}

extern "C" HRESULT WINAPI quvGetObjectExpertsAsComponents(vestoq::ExpertComponentInfo** records,
                                                          uint32_t* count) {
  return vestoq::GetObjectExpertComponents(records, count);
}
