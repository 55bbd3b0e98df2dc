import asyncio, time, sys
sys.argv=['x']
exec(open('/work/wt-h1/tests/far_service/far_service.py').read().split('class Front')[0].replace('import h2','#').replace('from hyperframe','#'))
async def main():
    names=['ann/bash','src-kestrune/bash','ann/zlib','src-kestrune/zlib','ann/curl','src-kestrune/curl','ann/gcc','src-kestrune/gcc']*2
    for rnd in range(3):
        t=time.time()
        async def one(n):
            t1=time.time()
            r=await ask_backend(50049,'GET',f'/api/v5/repos/{n}/pulls?access_token=0123456789abcdef0123456789abcdef&page=1&per_page=100&state=all',[],b'')
            return time.time()-t1
        ds=await asyncio.gather(*[one(n) for n in names])
        print(f"16 at once: {1000*(time.time()-t):.1f} ms, each {[round(d*1000,1) for d in ds][:6]}")
        t=time.time(); await one(names[0]); print(f"one: {1000*(time.time()-t):.1f} ms")
asyncio.run(main())
